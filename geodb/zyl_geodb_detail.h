// Internal helpers shared by the database's source files: file names of the
// set, whole-file reads and the halving search of the indexes. Not installed.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geodb/zyl_geodb_records.h"
#include "platform/rtl/zyl_files.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/rtl/zyl_types.h"

namespace zyl::geodb_detail {

inline constexpr int64_t kSystemDataSize = sizeof(TgdbSystemData);
inline constexpr int64_t kRecordSize = sizeof(TgdbData);
inline constexpr int64_t kMetaSize = sizeof(TMetaInfo);
inline constexpr int32_t kChunk = 16384;
/// Offsets and sizes are 32-bit signed on file.
inline constexpr int64_t kMaxDataFile = INT32_MAX;

inline const char16_t* const kEntryExt = u".zylgds";
inline const char16_t* const kDataExt = u".zylgdd";
/// Marks a compaction whose new files are complete (see GarbageCollection).
inline const char16_t* const kCommitExt = u".zylgcm";
inline const char16_t* const kTempSuffix = u".tmp";

/// Completes a compaction whose commit marker exists (renaming its new files
/// over the old ones), or drops the files of one that did not reach it.
void FinishCompaction(const String& Base);

/// Creates FileName holding Bytes through a temporary file and a rename, so
/// that a crash never leaves a partly written file under the final name.
void CreateFileAtomically(const String& FileName, const void* Bytes, int64_t Count);

/// Name of index file k (0 .. 4) of a base name.
inline String IndexFileName(const String& Base, int K) {
  return Base + u".zylgi" + static_cast<char16_t>(u'0' + K);
}

/// Reads the whole file as records of type T; a partial record at the end is
/// dropped.
template <class T>
std::vector<T> ReadRecords(const String& FileName) {
  TFileStream f(FileName, fmOpenRead);
  const int64_t n = f.Size() / static_cast<int64_t>(sizeof(T));
  std::vector<T> v(static_cast<std::size_t>(n));
  if (n > 0) f.ReadBuffer(v.data(), n * static_cast<int64_t>(sizeof(T)));
  return v;
}

/// Creates (truncates) FileName and writes Count records.
template <class T>
void WriteRecords(const String& FileName, const T* Records, std::size_t Count) {
  TFileStream f(FileName, fmCreate);
  if (Count > 0) f.WriteBuffer(Records, static_cast<int64_t>(Count * sizeof(T)));
}

/// Rewrites FileName with Count records without truncating it first: the
/// records are written over the old ones and the file is then cut to their
/// length. (Truncating to zero first makes some file systems flush the file
/// at every rewrite; a torn rewrite is caught by the index checks at opening.)
template <class Index>
void RewriteRecords(const String& FileName, const Index& Ix) {
  TFileStream f(FileName, FileExists(FileName) ? fmOpenReadWrite : fmCreate);
  Ix.ForEachBlock([&](const auto* Data, std::size_t Count) {
    f.WriteBuffer(Data, static_cast<int64_t>(Count * sizeof(*Data)));
  });
  f.SetSize(f.Position());
}

inline int32_t KeyOf(const TIxItemIDRec& R) { return R.ItemID; }
inline double KeyOf(const TIxLLRec& R) { return R.LLValue; }

/// The halving search over slots 0 .. Hi: the position of an equal key met
/// on the way, else the first position whose key is not below Key. Hi < 0
/// gives 0.
template <class Index, class Key>
int32_t HalvingSearch(const Index& Ix, int32_t Hi, Key K) {
  if (Hi < 0) return 0;
  int32_t lo = 0;
  int32_t mid = 0;
  while (Hi >= lo) {
    mid = lo + (Hi - lo) / 2;
    const auto k = KeyOf(Ix[static_cast<std::size_t>(mid)]);
    if (k < K) {
      lo = mid + 1;
    } else if (k == K) {
      return mid;
    } else {
      Hi = mid - 1;
    }
  }
  return KeyOf(Ix[static_cast<std::size_t>(mid)]) < K ? mid + 1 : mid;
}

/// Order of coordinate keys for rebuilding: ascending, NaN after everything,
/// so that sorting a damaged table stays a strict weak order.
inline bool CoordLess(float A, float B) {
  if (std::isnan(A)) return false;
  return std::isnan(B) || A < B;
}

/// Bitwise equality of two keys (a NaN key equals its own bits).
inline bool SameBits(float A, float B) { return std::memcmp(&A, &B, sizeof A) == 0; }

}  // namespace zyl::geodb_detail
