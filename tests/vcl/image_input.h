// Raw bytes into the image readers, shared by the image tests and the fuzz
// targets of the readers (so it uses no test framework).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/zyl_stream.h"
#include "platform/vcl/zyl_bitmap.h"

namespace zyl::test {

/// Reads Size bytes from Data into Graphic through a memory stream; the
/// reader's exceptions propagate.
inline void LoadGraphicBytes(TGraphic& Graphic, const uint8_t* Data, size_t Size) {
  TMemoryStream s;
  s.WriteBuffer(Data, static_cast<int64_t>(Size));
  s.SetPosition(0);
  Graphic.LoadFromStream(&s);
}

/// Stops a fuzz run on a broken property of a reader (a finding).
inline void Require(bool Ok, const char* Target, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "%s: %s\n", Target, What);
    std::abort();
  }
}

}  // namespace zyl::test
