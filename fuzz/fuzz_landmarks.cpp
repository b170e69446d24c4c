// Fuzz target for the landmark file reader: each input is read as a file
// with an empty identifier (the first set) and with the identifier "a".
// Beyond the sanitizers' checks it stops on: an exception of any kind, a
// count outside the storage or a storage that is not a multiple of 1000, an
// event raised by the reader, a list changed although no set was found, and
// a list that was read but does not read back exactly after being written
// (or is refused although every text is writable, or partly written when
// refused).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "geomap/zyl_landmarks.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"

namespace {

using namespace zyl;

using fuzz::Require;
using fuzz::ScratchFile;

// A text the file can carry: the reader never gives double quotes or
// less-than signs, but a text file keeps control characters.
bool Writable(const String& Text) {
  for (const char16_t c : Text) {
    if (c < 32 || c == u'"' || c == u'<') return false;
  }
  return true;
}

bool Writable(const TLandMarkList& List) {
  for (int32_t i = 1; i <= List.NumLandMarks(); ++i) {
    const TLandMark& L = List.LandMark(i);
    if (!Writable(L.Identifier) || !Writable(L.Caption.Text) || !Writable(L.Caption.FontName))
      return false;
  }
  return true;
}

bool SameLandmarks(const TLandMarkList& A, const TLandMarkList& B) {
  if (A.NumLandMarks() != B.NumLandMarks()) return false;
  for (int32_t i = 1; i <= A.NumLandMarks(); ++i) {
    if (!(A.LandMark(i) == B.LandMark(i))) return false;
  }
  return true;
}

void CheckStorage(const TLandMarkList& List) {
  Require(List.NumLandMarks() >= 0 && List.NumLandMarks() <= List.Capacity(),
          "count outside the storage");
  Require(List.Capacity() >= 1000 && List.Capacity() % 1000 == 0, "storage not a multiple of 1000");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const String file = fuzz::WriteScratchFile(Data, Size);

  for (const char16_t* id : {u"", u"a"}) {
    TLandMarkList list;
    list.SetName(u"Fuzz");
    int events = 0;
    list.SetOnLandMarkAction(
        [&events](TObject*, bool&, TLandMarkAction, const TLandMark&) { ++events; });
    TLandMark before;
    before.Latitude = 12.5;
    before.Identifier = u"before";
    list.AddLandMark(before);
    events = 0;
    bool found = false;
    try {
      found = list.LoadLandMarks(file, id);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "fuzz_landmarks: unexpected exception: %s\n", e.what());
      std::abort();
    }
    CheckStorage(list);
    Require(events == 0, "the reader raised an event");
    if (!found) {
      Require(list.NumLandMarks() == 1 && list.LandMark(1) == before,
              "no set was found, yet the list changed");
      continue;
    }
    Require(list.HighLightLandMark() == 0, "a highlight survived the reading");

    const String out = ScratchFile(".out");
    std::FILE* keep = std::fopen(StringToUtf8(out).c_str(), "wb");
    Require(keep != nullptr && std::fputs("keep", keep) >= 0, "cannot write the scratch file");
    std::fclose(keep);
    bool refused = false;
    try {
      list.SaveLandmarks(out, u"a");
    } catch (const EZYLGeoMapError&) {
      refused = true;
    }
    Require(refused != Writable(list), "the writer refused a writable list or wrote another");
    if (refused) {
      Require(FileSize(out) == 4, "a refused list touched the file");
      continue;
    }
    TLandMarkList back;
    Require(back.LoadLandMarks(out, u"A"), "a written set is not found");
    CheckStorage(back);
    Require(SameLandmarks(list, back), "a written set reads back differently");
  }
  return 0;
}
