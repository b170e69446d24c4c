// Differential fuzz target for the landmark file's byte scanner: each input
// is read as the set "" (the first) and "a" by the scanner (in small chunks
// and in its usual ones), by the general reader of an open text file and by
// LoadLandMarks (the scanner, or the general reader when it declines). It
// stops when the scanner accepts the input and differs from the text file
// reader, or when LoadLandMarks does: in the result, the number of
// landmarks or any field (floating-point fields compared bit by bit).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "geomap/zyl_landmarks.h"
#include "geomap/zyl_lmfastread_detail.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_stream.h"

namespace {

using namespace zyl;

using fuzz::Require;

bool SameBits(double A, double B) {
  return std::bit_cast<uint64_t>(A) == std::bit_cast<uint64_t>(B);
}

// Field by field; the doubles bit by bit, so that -0 and 0 differ.
bool SameLandmark(TLandMark A, TLandMark B) {
  if (!SameBits(A.Latitude, B.Latitude) || !SameBits(A.Longitude, B.Longitude) ||
      !SameBits(A.Altitude, B.Altitude) || !SameBits(A.Time, B.Time)) {
    return false;
  }
  A.Latitude = B.Latitude = A.Longitude = B.Longitude = A.Altitude = B.Altitude = A.Time = B.Time =
      0;
  return A == B;
}

std::vector<TLandMark> All(const TLandMarkList& List) {
  std::vector<TLandMark> all;
  for (int32_t i = 1; i <= List.NumLandMarks(); ++i) all.push_back(List.LandMark(i));
  return all;
}

bool SameLandmarks(const std::vector<TLandMark>& A, const std::vector<TLandMark>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (!SameLandmark(A[i], B[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const String file = fuzz::WriteScratchFile(Data, Size);

  TMemoryStream bytes;
  if (Size > 0) bytes.WriteBuffer(Data, static_cast<int64_t>(Size));

  for (const char16_t* id : {u"", u"a"}) {
    TLandMarkList general;
    TTextFile in;
    in.Reset(file);
    const bool found = general.ReadLandMarksFromOpenXMLFile(in, id);
    in.Close();
    const std::vector<TLandMark> expected = found ? All(general) : std::vector<TLandMark>();

    // Small chunks put chunk boundaries all over the input.
    const std::size_t smallChunk = Size > 0 ? 1 + Data[Size - 1] % 32 : 1;
    for (const std::size_t chunk : {smallChunk, lmfast_detail::kFastReadChunk}) {
      bytes.Seek(0, soBeginning);
      bool cleared = false;
      std::vector<TLandMark> fast;
      const lmfast_detail::TFastRead result = lmfast_detail::FastReadLandmarks(
          bytes, id, [&cleared] { cleared = true; },
          [&fast](const TLandMark& L) { fast.push_back(L); }, chunk);
      if (result != lmfast_detail::TFastRead::Declined) {
        Require((result == lmfast_detail::TFastRead::Read) == found,
                "the scanner and the general reader disagree on the set");
        Require(cleared == found, "the scanner cleared without a set, or not at all");
        Require(SameLandmarks(fast, expected), "the scanner read other landmarks");
      }
    }

    TLandMarkList loaded;
    Require(loaded.LoadLandMarks(file, id) == found, "LoadLandMarks disagrees on the set");
    Require(!found || SameLandmarks(All(loaded), expected), "LoadLandMarks read other landmarks");
  }
  return 0;
}
