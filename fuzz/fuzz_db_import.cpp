// Fuzz target for the tool's imports of outside text into a database,
// `zylgeo db ZYL_FUZZ_IMPORT` (import-geojson, import-topojson): each input
// is the text on the tool's standard input, imported into a new database.
// Beyond the sanitizers' checks it stops on: an exit code other than success,
// "bad input" or "left something out" (3), an import that reports success
// with something skipped, and
// a database whose reopening does not hold exactly the entries reported
// added. The reports read "added N ..., skipped M".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "geodb/zyl_geodb.h"
#include "platform/rtl/zyl_encoding.h"
#include "tools/zylgeo/cli.h"

namespace {

void Require(bool Ok, const char* What, const std::string& Detail) {
  if (!Ok) {
    std::fprintf(stderr, "fuzz_db_import (" ZYL_FUZZ_IMPORT "): %s\n%s\n", What, Detail.c_str());
    std::abort();
  }
}

const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = [] {
    // A memory file system when there is one: every input makes a database.
    const std::filesystem::path shm("/dev/shm");
    auto d = (std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) /
             ("fuzz_db_import_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::filesystem::path& dir = WorkDir();
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
  const std::string base = (dir / "import").string();

  std::istringstream in(std::string(reinterpret_cast<const char*>(Data), Size));
  std::ostringstream out, err;
  zyl::cli::Io io{in, out, err};
  const std::string_view args[] = {"db", ZYL_FUZZ_IMPORT, base};
  const int rc = zyl::cli::RunTool(args, io);
  Require(rc == zyl::cli::kExitOk || rc == zyl::cli::kExitUsage || rc == zyl::cli::kExitSkipped,
          "unexpected exit code", err.str());
  Require(rc != zyl::cli::kExitSkipped || !err.str().empty(), "something left out without a word",
          out.str());

  const std::string report = out.str();
  const std::size_t skippedAt = report.find(", skipped ");
  int added = 0, skipped = 0;
  if (std::sscanf(report.c_str(), "added %d", &added) == 1 && skippedAt != std::string::npos &&
      std::sscanf(report.c_str() + skippedAt, ", skipped %d", &skipped) == 1) {
    Require(rc != zyl::cli::kExitOk || skipped == 0, "success reported with skipped features",
            out.str());
    zyl::TGeoDB db(nullptr);
    db.SetDBName(zyl::Utf8ToString(base));
    Require(db.NumEntries() == added, "the database does not hold the features reported added",
            out.str());
  } else {
    Require(rc == zyl::cli::kExitUsage && out.str().empty(), "refusal without its exit code",
            out.str());
  }
  return 0;
}
