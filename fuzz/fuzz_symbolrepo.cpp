// Fuzz target for the symbol repository reader: each input is read as a
// file with an empty identifier (the first set) and with the identifier
// "a". Beyond the sanitizers' checks it stops on: an exception of any kind,
// a negative count, entries changed although no set was found, a copy
// (Assign, Backup and Restore) that differs from its source, and a set that
// was read but does not read back exactly after being stored (or is refused
// although every name is writable, or touches the file when refused).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "geomap/zyl_symbols.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"

namespace {

using namespace zyl;

using fuzz::Require;
using fuzz::ScratchFile;

// A name the file can carry: the reader never gives double quotes or
// less-than signs, but a text file keeps control characters.
bool Writable(const TSymbolRepository& Repo) {
  for (int32_t i = 1; i <= Repo.NumEntries(); ++i) {
    for (const char16_t c : Repo.Symbols(i).Name.ToString()) {
      if (c < 32 || c == u'"' || c == u'<') return false;
    }
  }
  return true;
}

bool Same(const TSymbolRepository& A, const TSymbolRepository& B) {
  if (A.NumEntries() != B.NumEntries()) return false;
  for (int32_t i = 0; i <= A.NumEntries() + 1; ++i) {
    if (!(A.Symbols(i) == B.Symbols(i))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const String file = fuzz::WriteScratchFile(Data, Size);

  for (const char16_t* id : {u"", u"a"}) {
    TSymbolRepository repo(nullptr);
    repo.SetNumEntries(1);
    repo.SetSymbols(1, DefaultSymbolRecord());
    TSymbolRepository before(nullptr);
    before.Assign(&repo);
    bool found = false;
    try {
      found = repo.LoadFromFile(file, id);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "fuzz_symbolrepo: unexpected exception: %s\n", e.what());
      std::abort();
    }
    Require(repo.NumEntries() >= 0, "negative count");
    if (!found) {
      Require(Same(repo, before), "no set was found, yet the entries changed");
      continue;
    }

    TSymbolRepository copy(nullptr);
    copy.Assign(&repo);
    Require(Same(copy, repo), "Assign gave a different repository");
    copy.Backup();
    copy.Clear();
    copy.Restore();
    Require(Same(copy, repo), "Backup, Clear and Restore lost entries");

    const String out = ScratchFile(".out");
    std::FILE* keep = std::fopen(StringToUtf8(out).c_str(), "wb");
    Require(keep != nullptr && std::fputs("keep", keep) >= 0, "cannot write the scratch file");
    std::fclose(keep);
    bool refused = false;
    try {
      repo.StoreOnFile(out, u"a");
    } catch (const EZYLGeoMapError&) {
      refused = true;
    }
    Require(refused != Writable(repo), "the writer refused a writable set or wrote another");
    if (refused) {
      Require(FileSize(out) == 4, "a refused set touched the file");
      continue;
    }
    TSymbolRepository back(nullptr);
    Require(back.LoadFromFile(out, u"A"), "a stored set is not found");
    Require(Same(back, repo), "a stored set reads back differently");
  }
  return 0;
}
