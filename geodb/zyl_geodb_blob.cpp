// TGeoDB: BLOB blocks (metadata and content) in and out of the data file, and
// reading polygons back. Every read is checked against the data file's size
// first, so a damaged offset or count never reads past the file or writes
// past the caller's memory.
#include <algorithm>
#include <functional>
#include <vector>

#include "geodb/zyl_geodb.h"
#include "geodb/zyl_geodb_detail.h"
#include "geodb/zyl_geodb_writelock_detail.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_filesys.h"
#include "support/zyl_stringl.h"

namespace zyl {

using namespace geodb_detail;

namespace {
// Rounds Part as a share of Whole to a whole percent: Part 1 of Whole 3 gives 33.33, which becomes
// 33.
int32_t Percent(int64_t Part, int64_t Whole) {
  return static_cast<int32_t>(
      Round(100.0 * static_cast<double>(Part) / static_cast<double>(Whole)));
}
}  // namespace

// Appends one block at the current end of the data file: kMetaSize bytes of metadata, then the
// content in kChunk pieces with progress reports. The content comes from a source file or from
// caller memory. Rec receives the block offset and content size, and for a file source also the
// file date.
void TGeoDB::WriteBlobBlock(const char16_t* Operation, TgdbData& Rec, const TBlobSource& Blob,
                            TFileStream& Data) {
  const String op(Operation);
  // A source without metadata gets a default TMetaInfo, so a header is always written.
  TMetaInfo meta = Blob.MetaInfo ? *Blob.MetaInfo : TMetaInfo{};
  // Memory sources are checked before anything is written. Zero bytes with a null pointer is
  // accepted and yields a header-only block.
  if (!Blob.FromFile && (Blob.Size < 0 || (Blob.Size > 0 && Blob.Data == nullptr))) {
    RaiseError(op + u": invalid BLOB data.");
  }
  // An explicit SourcePath wins over the path stored in the metadata, which lets the stored path
  // differ from the file actually read.
  const String source = Blob.SourcePath ? *Blob.SourcePath : meta.FilePath.ToString();
  int64_t length = Blob.Size;
  if (Blob.FromFile) {
    // A negative length leaves Rec's date and size untouched here, and the size check below counts
    // it as zero.
    length = FileSize(source);
    if (length >= 0) {
      Rec.Date = FileAge(source);
      // This clamped value is provisional; it is overwritten with the bytes actually copied once
      // the copy loop ends.
      Rec.Size = static_cast<int32_t>(std::min<int64_t>(length, kMaxDataFile));
    }
  } else {
    Rec.Size = Blob.Size;
  }
  TFileStream& f = Data;
  // The new block always starts at the old end of the file, so existing blocks keep their offsets.
  const int64_t offset = f.Size();
  // Checked before the header is written, so a block that is too large leaves the file unchanged.
  if (offset + kMetaSize + std::max<int64_t>(length, 0) > kMaxDataFile) {
    RaiseError(op + u": the data file would exceed 2 GiB.");
  }
  Rec.BlobOffset = static_cast<int32_t>(offset);
  f.Seek(offset, soBeginning);
  f.WriteBuffer(&meta, kMetaSize);

  std::vector<uint8_t> buffer(kChunk);
  int64_t copied = 0;
  if (Blob.FromFile) {
    TFileStream in(source, fmOpenRead);
    // k only numbers chunks for progress; the last partial chunk is counted as a whole one.
    for (int64_t k = 1;; ++k) {
      // A short read marks the end of the file; zero or a negative count stops the copy.
      const int64_t got = in.Read(buffer.data(), kChunk);
      if (got <= 0) break;
      // The file may have grown since its size was looked up.
      if (offset + kMetaSize + copied + got > kMaxDataFile) {
        RaiseError(op + u": the data file would exceed 2 GiB.");
      }
      f.WriteBuffer(buffer.data(), got);
      copied += got;
      if (length > 0) Progress(Percent(k * kChunk, length));
    }
    // The record describes what was copied, even if the file changed meanwhile.
    Rec.Size = static_cast<int32_t>(copied);
  } else {
    const auto* src = static_cast<const uint8_t*>(Blob.Data);
    // Writes whole chunks only. For example, Size of two and a half chunks writes chunks at k=1
    // and k=2; k=3 fails the test, and the half chunk is written below. Size 0 writes nothing.
    for (int64_t k = 1; k * kChunk <= Blob.Size; ++k) {
      f.WriteBuffer(src + copied, kChunk);
      copied += kChunk;
      Progress(Percent(k * kChunk, Blob.Size));
    }
    if (copied < Blob.Size) f.WriteBuffer(src + copied, Blob.Size - copied);
  }
}

// Reads the metadata at the start of the 1-based Entry's block after CheckBlock tests the block
// against the file size. WholeBlock covers header plus content for callers that go on to read the
// content. The stream is left just past the header, where the content begins.
TMetaInfo TGeoDB::ReadMeta(TFileStream& File, int32_t Entry, const char16_t* Operation,
                           bool WholeBlock) const {
  const TgdbData& d = FSumData[static_cast<std::size_t>(Entry) - 1];
  CheckBlock(Operation, Entry, File.Size(), WholeBlock ? BlockBytes(d) : kMetaSize);
  TMetaInfo meta;
  File.Seek(d.BlobOffset, soBeginning);
  File.ReadBuffer(&meta, kMetaSize);
  return meta;
}

// Maps a caller's entry number to a 1-based index into FSumData, with 0 meaning nothing to read.
// Numbers below 1 become 1: with 10 items, -5 reads entry 1, while 11 gives 0.
int32_t TGeoDB::EntryForRead(int32_t DBEntry) {
  if (FNameGDD.empty()) return 0;
  // A compaction that failed after it counted as done has moved the blocks
  // in memory only: its renames are finished before reading by the new
  // offsets.
  if (FUnfinishedWork) {
    // The lock lives only inside this block: it is taken for its effect on the pending work and is
    // not held during the read.
    const TWriteLock finish(*this, FNameLock, u"GarbageCollection", TWriteLock::kIndexes);
  }
  const int32_t n = std::max<int32_t>(DBEntry, 1);
  return n <= FNumSumItems ? n : 0;
}

// Returns true only for a polygon kind with a non-negative offset; Polygon is left untouched
// otherwise. Progress 0 and 100 are reported even when nothing is read.
bool TGeoDB::RetrievePolygon(int32_t DBEntry, TgdbPolygon& Polygon) {
  const int32_t entry = EntryForRead(DBEntry);
  if (entry == 0) return false;
  Progress(0);
  bool result = false;
  const TgdbData& d = FSumData[static_cast<std::size_t>(entry) - 1];
  if (IsPolygonKind(d.ItemKind) && d.BlobOffset >= 0) {
    TFileStream f(FNameGDD, fmOpenRead);
    const int64_t bytes = BlockBytes(d);
    CheckBlock(u"RetrievePolygon", entry, f.Size(), bytes);
    // The points are read straight into this vector's storage after CheckBlock has accepted the
    // block size.
    TgdbPolygon points(static_cast<std::size_t>(d.NumPoints));
    f.Seek(d.BlobOffset, soBeginning);
    if (bytes > 0) f.ReadBuffer(points.data(), bytes);
    // Aims at about a hundred progress steps. With NumPoints 250, step is 3 and reports fall at 3,
    // 6, … 249; with 0 points the loop never runs.
    const int32_t step = d.NumPoints / 100 + 1;
    for (int32_t i = step; i <= d.NumPoints; i += step) Progress(Percent(i, d.NumPoints));
    // The caller's polygon is replaced only after the whole read has succeeded.
    Polygon = std::move(points);
    result = true;
  }
  Progress(100);
  return result;
}

// Writes the content of a BLOB entry to a file. MetaInfo is filled before the output path is
// checked, so it is set even when a later step raises.
bool TGeoDB::RetrieveBLOB(int32_t DBEntry, const String& Filepath, TMetaInfo& MetaInfo) {
  const int32_t entry = EntryForRead(DBEntry);
  if (entry == 0) return false;
  const TgdbData& d = FSumData[static_cast<std::size_t>(entry) - 1];
  if (d.ItemKind != gitBLOB) return false;
  TFileStream f(FNameGDD, fmOpenRead);
  const TMetaInfo meta = ReadMeta(f, entry, u"RetrieveBLOB", true);
  Progress(0);
  MetaInfo = meta;
  String path = Filepath;
  // An empty path or one ending in a separator gets the entry's name appended, reduced by
  // ReduceStringToFN83CompliantChars.
  if (path.empty() || path.back() == u'\\' || path.back() == u'/') {
    path += ReduceStringToFN83CompliantChars(d.Name.ToString());
  }
  // A path that still names a folder has no file name either.
  if (path.empty() || path.back() == u'\\' || path.back() == u'/') {
    RaiseError(u"RetrieveBLOB: invalid filename.");
  }
  TFileStream out(path, fmCreate);
  std::vector<uint8_t> buffer(kChunk);
  // Reads sequentially from where ReadMeta left the stream, so the offset argument is not needed
  // here.
  CopyContent(d.Size, [&](int64_t, int64_t Count) {
    f.ReadBuffer(buffer.data(), Count);
    out.WriteBuffer(buffer.data(), Count);
  });
  Progress(100);
  return true;
}

// Splits Size into pieces of at most kChunk and calls Move with the bytes already copied and the
// piece length. Size kChunk+10 calls Move(0,kChunk), then Move(kChunk,10). A Size of zero or below
// makes no calls and reports nothing.
void TGeoDB::CopyContent(int64_t Size, const std::function<void(int64_t, int64_t)>& Move) {
  for (int64_t copied = 0; copied < Size;) {
    const int64_t m = std::min<int64_t>(kChunk, Size - copied);
    Move(copied, m);
    copied += m;
    Progress(Percent(copied, Size));
  }
}

// Shared by the in-memory RetrieveBLOB overloads. Target is called after the metadata and bounds
// check, receives the entry record, and returns where d.Size bytes go; it can raise to refuse
// before anything is read.
bool TGeoDB::RetrieveToMemory(int32_t DBEntry, TMetaInfo& MetaInfo,
                              const std::function<uint8_t*(const TgdbData&)>& Target) {
  const int32_t entry = EntryForRead(DBEntry);
  if (entry == 0) return false;
  Progress(0);
  bool result = false;
  const TgdbData& d = FSumData[static_cast<std::size_t>(entry) - 1];
  if (d.ItemKind == gitBLOB) {
    TFileStream f(FNameGDD, fmOpenRead);
    MetaInfo = ReadMeta(f, entry, u"RetrieveBLOB", true);
    uint8_t* dest = Target(d);
    CopyContent(d.Size, [&](int64_t Copied, int64_t Count) { f.ReadBuffer(dest + Copied, Count); });
    result = true;
  }
  Progress(100);
  return result;
}

bool TGeoDB::RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, void* PBLOBData,
                          int32_t SizeOfBLOBData) {
  // Refuses a buffer that is too small, or a null one for non-empty content, before any content is
  // read.
  return RetrieveToMemory(DBEntry, MetaInfo, [&](const TgdbData& d) {
    if (d.Size > SizeOfBLOBData || (d.Size > 0 && PBLOBData == nullptr)) {
      RaiseError(u"RetrieveBLOB: BLOB to be retrieved is larger than SizeOfBlobData.");
    }
    return static_cast<uint8_t*>(PBLOBData);
  });
}

bool TGeoDB::RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, TMemoryStream& BlobStream) {
  const bool result = RetrieveToMemory(DBEntry, MetaInfo, [&](const TgdbData& d) {
    // The stream is sized to exactly the content, and the content is read into its memory.
    BlobStream.SetSize(d.Size);
    BlobStream.SetPosition(0);
    return BlobStream.Memory();
  });
  // Leaves the position at the end, as if the content had been written to the stream.
  if (result) BlobStream.SetPosition(BlobStream.Size());
  return result;
}

bool TGeoDB::GetMetaInfo(int32_t DBEntry, TMetaInfo& MetaInfo) {
  const int32_t entry = EntryForRead(DBEntry);
  if (entry == 0 || FSumData[static_cast<std::size_t>(entry) - 1].ItemKind != gitBLOB) return false;
  TFileStream f(FNameGDD, fmOpenRead);
  // Only the header bytes are bounds-checked, since no content is read.
  MetaInfo = ReadMeta(f, entry, u"GetMetaInfo", false);
  return true;
}

bool TGeoDB::UpdateMetaInfo(int32_t DBEntry, const TMetaInfo& MetaInfo) {
  const int32_t entry = EntryForRead(DBEntry);
  if (entry == 0 || FSumData[static_cast<std::size_t>(entry) - 1].ItemKind != gitBLOB) return false;
  // The lock is held until the function returns, covering the whole rewrite.
  TWriteLock lock(*this, FNameLock, u"UpdateMetaInfo", TWriteLock::kChange);
  TFileStream f(FNameGDD, fmOpenReadWrite);
  // The result is discarded: the call is made for its bounds check, so a damaged offset raises
  // before anything is written.
  ReadMeta(f, entry, u"UpdateMetaInfo", false);
  f.Seek(FSumData[static_cast<std::size_t>(entry) - 1].BlobOffset, soBeginning);
  // Only the header is overwritten in place; the content and the entry record stay as they were.
  f.WriteBuffer(&MetaInfo, kMetaSize);
  if (FSyncWrites) f.Sync();
  return true;
}

// ---- Public BLOB operations ------------------------------------------------------

int32_t TGeoDB::AddBLOB(const String& FileName, TDateTime Date, int32_t StateFlag, float LatLow,
                        float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo) {
  // FileName serves both as the file to copy and as the name stored in the database.
  return AddBLOB(FileName, FileName, Date, StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude,
                 ClassNumber, UserTag, MInfo);
}

int32_t TGeoDB::AddBLOB(const String& FileName, const String& FNameInDB, TDateTime Date,
                        int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                        float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                        const TMetaInfo& MInfo) {
  TMetaInfo meta = MInfo;
  meta.FilePath = FileName;
  // The source fields are metadata, no memory pointer, size 0 and FromFile set, so the content is
  // read from meta.FilePath.
  return AddData(StripPath(FNameInDB), {}, false, gitBLOB, ClassNumber, Date, StateFlag, LatLow,
                 LatHigh, LongLow, LongHigh, Altitude, UserTag, {&meta, nullptr, 0, true});
}

int32_t TGeoDB::AddBLOB(const String& FileName, const String& FNameInDB, const String& OrgFilePath,
                        TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                        int32_t UserTag, const TMetaInfo& MInfo) {
  // The metadata is stored with OrgFilePath at once instead of being
  // rewritten after the add: the entry never holds the other path.
  TMetaInfo meta = MInfo;
  meta.FilePath = FileName;
  // source is read back after the assignment to FilePath, so it matches the stored form of the
  // path.
  const String source = meta.FilePath.ToString();  // cut as the stored path would be
  // The stored path becomes OrgFilePath, while the content is still read through source.
  meta.FilePath = OrgFilePath;
  return AddData(StripPath(FNameInDB), {}, false, gitBLOB, ClassNumber, Date, StateFlag, LatLow,
                 LatHigh, LongLow, LongHigh, Altitude, UserTag, {&meta, nullptr, 0, true, &source});
}

int32_t TGeoDB::AddBLOB(const TgdbName& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                        float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                        const void* PBLOBData, int32_t SizeOfBLOBData) {
  return AddData(Name, {}, false, gitBLOB, ClassNumber, Date, StateFlag, LatLow, LatHigh, LongLow,
                 LongHigh, Altitude, UserTag, {&MInfo, PBLOBData, SizeOfBLOBData, false});
}

namespace {
int32_t StreamSize(const TMemoryStream& Data) {
  // Larger streams fail the 2 GiB check of the block with a clear message.
  return static_cast<int32_t>(std::min<int64_t>(Data.Size(), INT32_MAX));
}
}  // namespace

int32_t TGeoDB::AddBLOB(const TgdbName& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                        float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                        const TMemoryStream& Data) {
  // The stream's memory and size are passed on as a plain buffer; the stream itself is not
  // changed.
  return AddBLOB(Name, Date, StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude, ClassNumber,
                 UserTag, MInfo, Data.Memory(), StreamSize(Data));
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const String& FileName, TDateTime Date, int32_t StateFlag,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo) {
  TMetaInfo meta = MInfo;
  meta.FilePath = FileName;
  // As with AddBLOB, the entry is named by FileName after StripPath, and the content is read from
  // FileName.
  ReplaceData(DBEntry, StripPath(FileName), {}, false, gitBLOB, ClassNumber, Date, StateFlag,
              LatLow, LatHigh, LongLow, LongHigh, Altitude, UserTag, {&meta, nullptr, 0, true});
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                         const void* PBLOBData, int32_t SizeOfBLOBData) {
  ReplaceData(DBEntry, Name, {}, false, gitBLOB, ClassNumber, Date, StateFlag, LatLow, LatHigh,
              LongLow, LongHigh, Altitude, UserTag, {&MInfo, PBLOBData, SizeOfBLOBData, false});
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                         const TMemoryStream& Data) {
  // The stream's size is capped by StreamSize, so an oversize stream is stopped by the size check
  // of the block.
  ReplaceBLOB(DBEntry, Name, Date, StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude,
              ClassNumber, UserTag, MInfo, Data.Memory(), StreamSize(Data));
}

}  // namespace zyl
