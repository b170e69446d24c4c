// Internal helpers shared by the database's source files: file names of the
// set, whole-file reads and the halving search of the indexes. Not installed.
#pragma once

#include <algorithm>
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
/// Journal of an entry record being written over another (see
/// TGeoDB::OverwriteEntry): present only while such a write is under way, or
/// after one failed; whoever takes the write lock next redoes it first.
inline const char16_t* const kJournalExt = u".zylgjn";
/// Lock file of the writers: its lock is held while a component writes; its
/// 8 bytes count the changes (see TGeoDB::TWriteLock). Never part of the data.
inline const char16_t* const kLockExt = u".zylglk";

// Sync: make each step durable before the next (TGeoDB::SyncWrites).

/// Completes a compaction whose commit marker exists (renaming its new files
/// over the old ones, then dropping the marker), or drops the files of one
/// that did not reach it.
/// @throw EInOutError when a rename or the removal of the marker fails.
void FinishCompaction(const String& Base, bool Sync);

/// Writes Rec at entry Entry of the entry file and cuts the file to NewCount
/// records when it is longer. Doing it twice does no harm.
void ApplyEntryOverwrite(const String& EntryFile, int32_t Entry, const TgdbData& Rec,
                         int32_t NewCount, bool Sync);

/// Records an overwrite of entry Entry (see ApplyEntryOverwrite) in the
/// journal of Base; the journal appears whole or not at all. The folder is
/// not synced (the caller does it after its commit).
void WriteEntryJournal(const String& Base, int32_t Entry, const TgdbData& Rec, int32_t NewCount,
                       bool Sync = false);

/// Redoes the overwrite that the journal of Base records, when there is one,
/// and drops the journal. A damaged journal belongs to a write that never
/// began: it is dropped and nothing changes.
/// @throw EInOutError when the overwrite or the removal of the journal fails.
void FinishEntryOverwrite(const String& Base, bool Sync);

/// Creates FileName holding Bytes through a temporary file and a rename, so
/// that a crash never leaves a partly written file under the final name. With
/// Sync the content is durable before the rename; the folder is not synced.
/// When it raises, FileName has not been created (nor replaced).
void CreateFileAtomically(const String& FileName, const void* Bytes, int64_t Count, bool Sync);

/// Name of index file k (0 .. 4) of a base name.
inline String IndexFileName(const String& Base, int K) {
  return Base + u".zylgi" + static_cast<char16_t>(u'0' + K);
}

/// Reads Count records of type T from the current position of File in
/// chunks small enough to stay in the cache, calling Fn(const T* Records,
/// std::size_t N) for each chunk: the caller copies and inspects each chunk
/// while it is hot, and no large buffer is filled twice. Fn returns false to
/// stop the reading. A file that shrank meanwhile raises EStreamError;
/// nothing is read past it.
template <class T, class F>
void ReadRecordChunks(TFileStream& File, std::size_t Count, F Fn) {
  constexpr std::size_t kChunkRecords = std::max<std::size_t>(1, (256 * 1024) / sizeof(T));
  std::vector<T> chunk(std::min(Count, kChunkRecords));
  for (std::size_t done = 0; done < Count;) {
    const std::size_t n = std::min(Count - done, kChunkRecords);
    File.ReadBuffer(chunk.data(), static_cast<int64_t>(n * sizeof(T)));
    if (!Fn(static_cast<const T*>(chunk.data()), n)) return;
    done += n;
  }
}

/// Advises the system to back Bytes at Data with large pages (a hint, no
/// effect on the content): a table of 100 MB is then faulted in with a few
/// dozen page faults instead of tens of thousands.
void AdviseLargePages(const void* Data, std::size_t Bytes) noexcept;

/// Reserves room for Count elements, backed by large pages when it is big;
/// call before the elements are written.
template <class T>
void ReserveLarge(std::vector<T>& V, std::size_t Count) {
  V.reserve(Count);
  AdviseLargePages(V.data(), Count * sizeof(T));
}

/// Number of whole records of type T in File; a partial record at the end
/// does not count.
template <class T>
std::size_t RecordCount(const TFileStream& File) {
  return static_cast<std::size_t>(File.Size() / static_cast<int64_t>(sizeof(T)));
}

/// Creates (truncates) FileName and writes Count records; with Sync they
/// are durable when it returns.
template <class T>
void WriteRecords(const String& FileName, const T* Records, std::size_t Count, bool Sync = false) {
  TFileStream f(FileName, fmCreate);
  if (Count > 0) f.WriteBuffer(Records, static_cast<int64_t>(Count * sizeof(T)));
  if (Sync) f.Sync();
}

/// Rewrites FileName with Count records without truncating it first: the
/// records are written over the old ones and the file is then cut to their
/// length. (Truncating to zero first makes some file systems flush the file
/// at every rewrite; a torn rewrite is caught by the index checks at opening,
/// which is also why index files are never synced.)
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

/// An entry with a NaN box value leaves the coordinate indexes unordered.
inline bool HasNanKey(const TgdbData& D) {
  return std::isnan(D.LatLow) || std::isnan(D.LatHigh) || std::isnan(D.LongLow) ||
         std::isnan(D.LongHigh);
}

/// Order of coordinate keys for rebuilding: ascending, NaN after everything,
/// so that sorting a damaged table stays a strict weak order.
inline bool CoordLess(float A, float B) {
  if (std::isnan(A)) return false;
  return std::isnan(B) || A < B;
}

}  // namespace zyl::geodb_detail
