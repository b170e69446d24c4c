// Fuzz target for the GPX reader: each input is read into a fresh list with
// waypoints, route and track points, the list written as GPX and read back.
// Beyond the sanitizers' checks it stops on: an exception other than
// EZYLGeoMapError, a position outside its range, landmarks added although
// the input was refused, an export refused although every text is one XML
// can carry, and a read-back that differs from the list in any bit.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_scratch.h"
#include "geomap/zyl_lmexchange.h"

namespace {

using namespace zyl;

using fuzz::Require;

// A character XML 1.0 cannot carry, even as a reference.
bool NotXml(const String& Text) {
  for (const char16_t c : Text) {
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) {
      return true;
    }
  }
  return false;
}

bool Same(const TLandMark& A, const TLandMark& B) {
  return A == B && std::bit_cast<uint64_t>(A.Latitude) == std::bit_cast<uint64_t>(B.Latitude) &&
         std::bit_cast<uint64_t>(A.Longitude) == std::bit_cast<uint64_t>(B.Longitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  TLandMarkList list;
  TLandMarkImportOptions options;
  options.RoutePoints = options.TrackPoints = true;
  options.TrackClass = 7;
  try {
    const TLandMarkImportResult r = ImportGpxText(list, text, options);
    Require(r.Added == list.NumLandMarks() && r.Refused == 0, "counts differ from the list");
  } catch (const EZYLGeoMapError&) {
    Require(list.NumLandMarks() == 0, "landmarks added although the input was refused");
    return 0;
  }
  bool writable = true;
  for (int32_t i = 1; i <= list.NumLandMarks(); ++i) {
    const TLandMark& L = list.LandMark(i);
    Require(std::fabs(L.Latitude) <= 90 && std::fabs(L.Longitude) <= 180 &&
                std::isfinite(L.Altitude) && std::isfinite(L.Time),
            "a landmark outside its ranges");
    if (NotXml(L.Identifier) || NotXml(L.Caption.Text) || NotXml(L.Caption.FontName)) {
      writable = false;
    }
  }
  std::string written;
  try {
    written = ExportGpxText(list);
  } catch (const EZYLGeoMapError&) {
    Require(!writable, "export refused although every text is writable");
    return 0;
  }
  Require(writable, "export of a text XML cannot carry");
  TLandMarkList back;
  const TLandMarkImportResult r = ImportGpxText(back, written, {});
  Require(r.Skipped.empty() && back.NumLandMarks() == list.NumLandMarks(),
          "the export does not read back completely");
  for (int32_t i = 1; i <= list.NumLandMarks(); ++i) {
    Require(Same(list.LandMark(i), back.LandMark(i)), "a landmark reads back differently");
  }
  return 0;
}
