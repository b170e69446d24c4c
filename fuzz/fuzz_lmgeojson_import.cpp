// Fuzz target for the GeoJSON landmark reader: each input is read into a
// fresh list, the list written as GeoJSON and read back. Beyond the
// sanitizers' checks it stops on: an exception other than EZYLGeoMapError,
// a position outside its range, landmarks added although the input was
// refused, a refused export, and a read-back that differs from the list in
// any bit.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_scratch.h"
#include "geomap/zyl_lmexchange.h"

namespace {

using namespace zyl;

using fuzz::Require;

bool Same(const TLandMark& A, const TLandMark& B) {
  return A == B && std::bit_cast<uint64_t>(A.Latitude) == std::bit_cast<uint64_t>(B.Latitude) &&
         std::bit_cast<uint64_t>(A.Longitude) == std::bit_cast<uint64_t>(B.Longitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  TLandMarkList list;
  try {
    const TLandMarkImportResult r = ImportGeoJsonText(list, text, {});
    Require(r.Added == list.NumLandMarks() && r.Refused == 0, "counts differ from the list");
  } catch (const EZYLGeoMapError&) {
    Require(list.NumLandMarks() == 0, "landmarks added although the input was refused");
    return 0;
  }
  for (int32_t i = 1; i <= list.NumLandMarks(); ++i) {
    const TLandMark& L = list.LandMark(i);
    Require(std::fabs(L.Latitude) <= 90 && std::fabs(L.Longitude) <= 180 &&
                std::isfinite(L.Altitude) && std::isfinite(L.Time),
            "a landmark outside its ranges");
  }
  // Every text read from JSON is one JSON can carry: a refusal is a finding.
  const std::string written = ExportGeoJsonText(list);
  TLandMarkList back;
  const TLandMarkImportResult r = ImportGeoJsonText(back, written, {});
  Require(r.Skipped.empty() && back.NumLandMarks() == list.NumLandMarks(),
          "the export does not read back completely");
  for (int32_t i = 1; i <= list.NumLandMarks(); ++i) {
    Require(Same(list.LandMark(i), back.LandMark(i)), "a landmark reads back differently");
  }
  return 0;
}
