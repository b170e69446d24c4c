// What the file-reading fuzz targets share: stopping with a message that
// names the target, and scratch files of the process, removed at exit.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/rtl/zyl_encoding.h"

namespace zyl::fuzz {

/// Stops the run (a finding) unless Ok, naming the target and What.
inline void Require(bool Ok, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, What);
    std::abort();
  }
}

/// The scratch file of this process with Suffix ("" or ".out"), both removed
/// at exit. The base name is never freed, so that the exit handler can still
/// read it.
inline String ScratchFile(const char* Suffix) {
  static const std::string* const base = [] {
    std::string pattern = std::string("/tmp/") + program_invocation_short_name + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    Require(fd >= 0, "cannot create the scratch file");
    close(fd);
    const std::string* name = new std::string(pattern);
    std::atexit([] {
      std::remove(base->c_str());
      std::remove((*base + ".out").c_str());
    });
    return name;
  }();
  return Utf8ToString(*base + Suffix);
}

/// The scratch file ScratchFile("") holding exactly the Size bytes of Data:
/// the input as a file for the readers that take file names.
inline String WriteScratchFile(const uint8_t* Data, size_t Size) {
  const String file = ScratchFile("");
  std::FILE* f = std::fopen(StringToUtf8(file).c_str(), "wb");
  Require(f != nullptr, "cannot write the scratch file");
  if (Size > 0) Require(std::fwrite(Data, 1, Size, f) == Size, "short write");
  std::fclose(f);
  return file;
}

}  // namespace zyl::fuzz
