// The environment Qt expects before the drawing commands start it.
#pragma once

namespace zyl::cli {

/// Gives Qt a private runtime folder when XDG_RUNTIME_DIR is unset (a batch
/// job, a container), so that it does not warn about it on every run: a new
/// folder of mode 0700 under the temporary folder, removed when the program
/// ends. Call before the first drawing; a set XDG_RUNTIME_DIR is kept.
void ProvideQtRuntimeFolder();

}  // namespace zyl::cli
