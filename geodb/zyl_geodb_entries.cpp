// TGeoDB: adding, replacing, updating and deleting entries, and writing their
// polygon blocks. The order of the writes is what makes a crash harmless:
// the system data first (an identifier is never handed out twice), then the
// block (an orphan at worst), then the entry record (appended, or written
// over another through the journal), then the index files (rebuilt at the
// next opening when they lag behind). With SyncWrites each file is synced
// before the next write relies on it.
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "geodb/zyl_geodb.h"
#include "geodb/zyl_geodb_detail.h"
#include "geodb/zyl_geodb_writelock_detail.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"

namespace zyl {

using namespace geodb_detail;

namespace {

// Fills the whole name buffer with spaces before copying, so bytes past the new name read as
// spaces and not as leftovers of an earlier name. The stored length is the source's Length()
// narrowed to one byte.
void CopyName(TgdbName& Dest, const TgdbName& Source) {
  const std::size_t len = Source.Length();
  std::memset(Dest.Data, ' ', sizeof Dest.Data);
  std::memcpy(Dest.Data, Source.Data, len);
  Dest.Len = static_cast<uint8_t>(len);
}

}  // namespace

// A record written over another can be torn by a crash: a write that spans a
// page boundary of the file may stop between the pages, leaving a record that
// is neither the old one nor the new one. So the write is journalled first;
// from then on it counts as done, and a journal still there after a failure
// or crash is redone by the next writer that takes the lock.
void TGeoDB::OverwriteEntry(int32_t Entry, const TgdbData& Rec, int32_t NewCount,
                            const std::function<void()>& Commit) {
  // The order below is what makes the overwrite redoable. The journal is written first, then
  // memory changes, then the folder entry of the journal is made durable, then the entry file is
  // written, and last the journal is removed.
  const String journal = DBName() + kJournalExt;
  WriteEntryJournal(DBName(), Entry, Rec, NewCount, FSyncWrites);
  // Stays true from here until the journal is gone, including when a later step raises.
  FUnfinishedWork = true;
  // Memory follows the journal rather than the file. Once the journal exists the change counts as
  // done, and the callers' Commit lambdas update the table and indexes here.
  Commit();
  // WriteEntryJournal leaves the folder unsynced, so the journal's name is made durable here,
  // before the entry file is touched.
  if (FSyncWrites) SyncDirectory(journal);
  // Writes the record at slot Entry and cuts the file to NewCount records. Being idempotent, it
  // can be run again from the journal after a crash.
  ApplyEntryOverwrite(FNameGDS, Entry, Rec, NewCount, FSyncWrites);
  // When the journal cannot be removed, the next writer redoes it first.
  if (!DeleteFile(journal)) return;
  // Cleared only after the journal is really deleted, so a failed delete leaves the flag set along
  // with the journal.
  FUnfinishedWork = false;
  // Makes the removal of the journal durable.
  if (FSyncWrites) SyncDirectory(journal);
}

// Entry is 1-based, hence the index Entry - 1. A block must start after the system data and end
// inside the data file. For example, BlobOffset 1000 with Bytes 200 and DataSize 1100 ends at 1200
// and raises.
void TGeoDB::CheckBlock(const char16_t* Operation, int32_t Entry, int64_t DataSize,
                        int64_t Bytes) const {
  const TgdbData& d = FSumData[static_cast<std::size_t>(Entry) - 1];
  if (d.BlobOffset < kSystemDataSize || Bytes < 0 || d.BlobOffset + Bytes > DataSize) {
    RaiseError(String(Operation) + u": entry " + Utf8ToString(std::to_string(Entry)) +
               u": block lies outside the data file.");
  }
}

// Fills only the fields that come from the caller. BlobOffset -1 marks "no block" until WriteBlock
// stores one. ItemId is left to the caller, which takes a fresh identifier when adding and keeps
// the old one when replacing.
TgdbData TGeoDB::BuildRecord(const TgdbName& Name, bool Closed, TgdbItem Kind, uint8_t ClassNumber,
                             TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                             float LongLow, float LongHigh, float Altitude, int32_t UserTag) const {
  TgdbData rec;
  CopyName(rec.Name, Name);
  rec.BlobOffset = -1;
  rec.ClassFlag = ClassNumber;
  rec.Tag = UserTag;
  rec.ItemKind = Kind;
  rec.LatLow = LatLow;
  rec.LatHigh = LatHigh;
  rec.LongLow = LongLow;
  rec.LongHigh = LongHigh;
  rec.Altitude = Altitude;
  rec.Date = Date;
  rec.StateFlag = StateFlag;
  rec.Closed = Closed ? 1 : 0;
  return rec;
}

// Data may be null only for kinds that return before it is dereferenced. ReplaceData passes
// nullptr just for kinds that are neither BLOB nor polygon.
void TGeoDB::WriteBlock(const char16_t* Operation, TgdbData& Rec, const TgdbPolygon& Polygon,
                        const TBlobSource& Blob, TFileStream* Data) {
  if (Rec.ItemKind == gitBLOB) {
    Rec.Closed = 0;
    WriteBlobBlock(Operation, Rec, Blob, *Data);
    return;
  }
  // Non-polygon kinds keep the box given by the caller and get no block written here.
  if (!IsPolygonKind(Rec.ItemKind)) {
    Rec.Closed = 0;
    return;
  }
  // Starts from inverted extremes so the first point sets every bound. An empty polygon leaves
  // them inverted, with LatLow 90 above LatHigh -90.
  Rec.LatLow = 90;
  Rec.LatHigh = -90;
  Rec.LongLow = 180;
  Rec.LongHigh = -180;
  for (const TSCoords& p : Polygon) {
    if (p.Latit < Rec.LatLow) Rec.LatLow = p.Latit;
    if (p.Latit > Rec.LatHigh) Rec.LatHigh = p.Latit;
    if (p.Longit < Rec.LongLow) Rec.LongLow = p.Longit;
    if (p.Longit > Rec.LongHigh) Rec.LongHigh = p.Longit;
  }
  TFileStream& f = *Data;
  // The block is always appended at the current end of the data file. Blocks are never reused in
  // place.
  const int64_t offset = f.Size();
  const int64_t bytes =
      static_cast<int64_t>(Polygon.size()) * static_cast<int64_t>(sizeof(TSCoords));
  // Offsets are stored as 32-bit signed values. For example, a file at INT32_MAX - 10 bytes cannot
  // take a 16-byte block.
  if (offset + bytes > kMaxDataFile) {
    RaiseError(String(Operation) + u": the data file would exceed 2 GiB.");
  }
  Rec.BlobOffset = static_cast<int32_t>(offset);
  Rec.NumPoints = static_cast<int32_t>(Polygon.size());
  f.Seek(offset, soBeginning);
  if (bytes > 0) f.WriteBuffer(Polygon.data(), bytes);
  // Reports one percentage per point. With 4 points it sends 0, 25, 50 and 75, and an empty
  // polygon sends none, so n is never divided into when it is 0.
  const double n = static_cast<double>(Polygon.size());
  for (std::size_t i = 0; i < Polygon.size(); ++i) {
    Progress(static_cast<int32_t>(Round(100.0 * static_cast<double>(i) / n)));
  }
}

int32_t TGeoDB::AddData(const TgdbName& Name, const TgdbPolygon& Polygon, bool Closed,
                        TgdbItem Kind, uint8_t ClassNumber, TDateTime Date, int32_t StateFlag,
                        float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                        int32_t UserTag, const TBlobSource& Blob) {
  // Returns -1 without writing anything when no data file name is set.
  if (FNameGDD.empty()) return -1;
  // Identifiers are 32-bit and never reused: the last one ends the database.
  if (FSystemData.HighestID == INT32_MAX) RaiseError(u"AddData: no identifier left.");
  // The lock is held for the whole add. The catch below releases the session's files so the next
  // add opens them again, then rethrows.
  TWriteLock lock(*this, FNameLock, u"AddData", TWriteLock::kAdd);
  try {
    return AddLocked(Name, Polygon, Closed, Kind, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                     LongLow, LongHigh, Altitude, UserTag, Blob);
  } catch (...) {
    // A session opens its files again at the next add.
    ReleaseSessionFiles();
    throw;
  }
}

// The write order is: system data with the new highest identifier, then the block, then the entry
// record, then the indexes.
int32_t TGeoDB::AddLocked(const TgdbName& Name, const TgdbPolygon& Polygon, bool Closed,
                          TgdbItem Kind, uint8_t ClassNumber, TDateTime Date, int32_t StateFlag,
                          float LatLow, float LatHigh, float LongLow, float LongHigh,
                          float Altitude, int32_t UserTag, const TBlobSource& Blob) {
  Progress(0);
  // Raised in memory and written at offset 0 before anything else. An add that fails afterwards
  // has still used the identifier, so it is never handed out twice.
  ++FSystemData.HighestID;
  std::unique_ptr<TFileStream> ownData;
  TFileStream* data = nullptr;
  try {
    data = &WritableFile(FNameGDD, ownData);
    data->Seek(0, soBeginning);
    data->WriteBuffer(&FSystemData, kSystemDataSize);
  } catch (const Exception&) {
    // Any failure to open or write the system data is reported under one message.
    RaiseError(u"AddData: cannot open database.");
  }
  TgdbData rec = BuildRecord(Name, Closed, Kind, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                             LongLow, LongHigh, Altitude, UserTag);
  rec.ItemId = FSystemData.HighestID;
  WriteBlock(u"AddData", rec, Polygon, Blob, data);
  // The identifier and the block are on the disk before the record that
  // refers to them.
  if (FSyncWrites) data->Sync();
  // Releases the data file, when this call owned it, before the entry file is opened.
  ownData.reset();
  // Entries are 1-based. With 10 entries the new one is 11 and is written at byte 10 *
  // kRecordSize.
  const int32_t entry = FNumSumItems + 1;
  std::unique_ptr<TFileStream> ownEntries;
  TFileStream& f = WritableFile(FNameGDS, ownEntries);
  // Written at its slot rather than at the end of the file, so that a partial
  // record left by a crash is overwritten instead of shifting every later one.
  f.Seek(static_cast<int64_t>(entry - 1) * kRecordSize, soBeginning);
  f.WriteBuffer(&rec, kRecordSize);
  // The record is in the file: from here on the entry exists.
  FSumData.push_back(rec);
  FNumSumItems = entry;
  InsertIntoIndex(entry, rec);
  if (FSyncWrites) f.Sync();
  // The indexes go to disk last. An index left behind by a crash is rebuilt at the next opening.
  SaveIndexesUnlessLazy();
  Progress(100);
  return entry;
}

void TGeoDB::ReplaceData(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                         bool Closed, TgdbItem Kind, uint8_t ClassNumber, TDateTime Date,
                         int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                         float LongHigh, float Altitude, int32_t UserTag, const TBlobSource& Blob) {
  // Out-of-range entries are ignored silently. Entries run from 1 to FNumSumItems.
  if (FNameGDD.empty() || DBEntry < 1 || DBEntry > FNumSumItems) return;
  TWriteLock lock(*this, FNameLock, u"ReplaceData", TWriteLock::kChange);
  Progress(0);
  TgdbData rec = BuildRecord(Name, Closed, Kind, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                             LongLow, LongHigh, Altitude, UserTag);
  // The replaced entry keeps its identifier. Only a new entry draws a fresh one.
  rec.ItemId = FSumData[static_cast<std::size_t>(DBEntry) - 1].ItemId;
  if (Kind == gitBLOB || IsPolygonKind(Kind)) {
    // A new block is appended for BLOB and polygon kinds. The bytes of the old block stay in the
    // data file and are no longer referenced.
    TFileStream data(FNameGDD, fmOpenReadWrite);
    WriteBlock(u"ReplaceData", rec, Polygon, Blob, &data);
    if (FSyncWrites) data.Sync();
  } else {
    WriteBlock(u"ReplaceData", rec, Polygon, Blob, nullptr);
  }
  // NewCount equals the current count, so the entry file is not cut.
  OverwriteEntry(DBEntry, rec, FNumSumItems, [&] { ReplaceInMemory(DBEntry, rec); });
  SaveIndexesUnlessLazy();
  Progress(100);
}

void TGeoDB::ReplaceInMemory(int32_t Entry, const TgdbData& Rec) {
  // Must run before the table slot is overwritten.
  RemoveIndexEntries(Entry);  // finds the old keys in the table
  FSumData[static_cast<std::size_t>(Entry) - 1] = Rec;
  InsertIntoIndex(Entry, Rec);
}

// Deletes by moving the last entry into the freed slot. For example, with 5 entries, deleting 2
// writes entry 5's record at slot 2, cuts the file to 4 records and renumbers entry 5's index
// records to 2.
void TGeoDB::DeleteData(int32_t DbEntry) {
  const int32_t n = FNumSumItems;
  if (FNameGDS.empty() || DbEntry < 1 || DbEntry > n) return;
  TWriteLock lock(*this, FNameLock, u"DeleteData", TWriteLock::kChange);
  // Copied by value because the lambda pops the table's last element. Deleting the last entry
  // writes it over itself and only cuts the file.
  const TgdbData last = FSumData[static_cast<std::size_t>(n) - 1];
  // Copy first, cut second, both redone from the journal after a crash.
  OverwriteEntry(DbEntry, last, n - 1, [&] {
    RemoveIndexEntries(DbEntry);
    // The moved entry's index records follow it to its new number.
    if (DbEntry != n) RenumberIndexEntries(n, DbEntry);
    FSumData[static_cast<std::size_t>(DbEntry) - 1] = last;
    FSumData.pop_back();
    FNumSumItems = n - 1;
  });
  SaveIndexesUnlessLazy();
}

// Starts from the stored record, so the identifier, kind, block offset, point count and closed
// flag are kept. Only the descriptive fields below are taken from GdbData.
void TGeoDB::UpdateBasicData(int32_t DbEntry, const TgdbData& GdbData) {
  if (FNameGDD.empty() || DbEntry < 1 || DbEntry > FNumSumItems) return;
  TWriteLock lock(*this, FNameLock, u"UpdateBasicData", TWriteLock::kChange);
  TgdbData rec = FSumData[static_cast<std::size_t>(DbEntry) - 1];
  CopyName(rec.Name, GdbData.Name);
  rec.Altitude = GdbData.Altitude;
  rec.ClassFlag = GdbData.ClassFlag;
  rec.Tag = GdbData.Tag;
  rec.Date = GdbData.Date;
  rec.StateFlag = GdbData.StateFlag;
  // A polygon's box describes its points and stays with them.
  if (!IsPolygonKind(rec.ItemKind)) {
    rec.LatLow = GdbData.LatLow;
    rec.LatHigh = GdbData.LatHigh;
    rec.LongLow = GdbData.LongLow;
    rec.LongHigh = GdbData.LongHigh;
  }
  // The count stays unchanged, so the file is only overwritten at the entry's slot.
  OverwriteEntry(DbEntry, rec, FNumSumItems, [&] { ReplaceInMemory(DbEntry, rec); });
  SaveIndexesUnlessLazy();
}

// ---- Public add and replace operations ---------------------------------------

int32_t TGeoDB::AddBorder(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                          TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                          float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                          int32_t UserTag) {
  // Each public add fixes the kind and passes an empty blob source. Lake adds always pass closed,
  // and river, road and route adds always pass open.
  return AddData(Name, Polygon, ClosedLine, gitBorder, ClassNumber, Date, StateFlag, LatLow,
                 LatHigh, LongLow, LongHigh, Altitude, UserTag, {});
}

int32_t TGeoDB::AddCity(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                        TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                        int32_t UserTag) {
  return AddData(Name, Polygon, ClosedLine, gitCity, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                 LongLow, LongHigh, Altitude, UserTag, {});
}

int32_t TGeoDB::AddLake(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                        int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                        float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, Polygon, true, gitLake, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                 LongLow, LongHigh, Altitude, UserTag, {});
}

int32_t TGeoDB::AddRiver(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                         int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                         float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, Polygon, false, gitRiver, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                 LongLow, LongHigh, Altitude, UserTag, {});
}

int32_t TGeoDB::AddRoad(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                        int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                        float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, Polygon, false, gitRoad, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                 LongLow, LongHigh, Altitude, UserTag, {});
}

int32_t TGeoDB::AddRoute(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                         int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                         float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  return AddData(Name, Polygon, false, gitRoute, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                 LongLow, LongHigh, Altitude, UserTag, {});
}

int32_t TGeoDB::AddTown(const TgdbName& Name, TDateTime Date, int32_t StateFlag, TSCoords Location,
                        float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  // A town has no polygon. Its box collapses to the location, with LatLow = LatHigh = Latit and
  // LongLow = LongHigh = Longit.
  return AddData(Name, {}, false, gitTown, ClassNumber, Date, StateFlag, Location.Latit,
                 Location.Latit, Location.Longit, Location.Longit, Altitude, UserTag, {});
}

void TGeoDB::ReplaceBorder(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                           bool ClosedLine, TDateTime Date, int32_t StateFlag, float LatLow,
                           float LatHigh, float LongLow, float LongHigh, float Altitude,
                           uint8_t ClassNumber, int32_t UserTag) {
  // Each public replace mirrors its add, fixing the kind and passing an empty blob source to
  // ReplaceData.
  ReplaceData(DBEntry, Name, Polygon, ClosedLine, gitBorder, ClassNumber, Date, StateFlag, LatLow,
              LatHigh, LongLow, LongHigh, Altitude, UserTag, {});
}

void TGeoDB::ReplaceCity(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                         bool ClosedLine, TDateTime Date, int32_t StateFlag, float LatLow,
                         float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, ClosedLine, gitCity, ClassNumber, Date, StateFlag, LatLow,
              LatHigh, LongLow, LongHigh, Altitude, UserTag, {});
}

void TGeoDB::ReplaceLake(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                         TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                         float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                         int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, true, gitLake, ClassNumber, Date, StateFlag, LatLow, LatHigh,
              LongLow, LongHigh, Altitude, UserTag, {});
}

void TGeoDB::ReplaceRiver(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                          TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                          float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                          int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, false, gitRiver, ClassNumber, Date, StateFlag, LatLow,
              LatHigh, LongLow, LongHigh, Altitude, UserTag, {});
}

void TGeoDB::ReplaceRoad(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                         TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                         float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                         int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, false, gitRoad, ClassNumber, Date, StateFlag, LatLow, LatHigh,
              LongLow, LongHigh, Altitude, UserTag, {});
}

void TGeoDB::ReplaceRoute(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                          TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                          float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                          int32_t UserTag) {
  ReplaceData(DBEntry, Name, Polygon, false, gitRoute, ClassNumber, Date, StateFlag, LatLow,
              LatHigh, LongLow, LongHigh, Altitude, UserTag, {});
}

void TGeoDB::ReplaceTown(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                         TSCoords Location, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
  // Like AddTown, the town's box collapses to the single location.
  ReplaceData(DBEntry, Name, {}, false, gitTown, ClassNumber, Date, StateFlag, Location.Latit,
              Location.Latit, Location.Longit, Location.Longit, Altitude, UserTag, {});
}

}  // namespace zyl
