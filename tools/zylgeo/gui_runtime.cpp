#include "tools/zylgeo/gui_runtime.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zyl::cli {

namespace {

// The folder this process made; removed at exit, when nothing uses it.
struct TOwnFolder {
  std::string path;
  TOwnFolder() = default;
  TOwnFolder(const TOwnFolder&) = delete;
  TOwnFolder& operator=(const TOwnFolder&) = delete;
  ~TOwnFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

void ProvideQtRuntimeFolder() {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set != nullptr && *set != '\0') return;
  static TOwnFolder folder;
  if (!folder.path.empty()) return;
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  std::string pattern = (ec ? std::filesystem::path("/tmp") : temp) / "zylgeo-runtime-XXXXXX";
  // mkdtemp creates the folder with mode 0700, as Qt requires of it. When it
  // fails, Qt makes its own and warns as before.
  if (mkdtemp(pattern.data()) == nullptr) return;
  folder.path = pattern;
  setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
}

}  // namespace zyl::cli
