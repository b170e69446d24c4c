// TGeoDB: a small geographic database in a set of seven binary files.
//
// Files of a database with base name B (the name given to DBName without its
// extension): B.zylgds, the entry records (120 bytes each, no header; record
// k is entry k + 1); B.zylgdd, the 260-byte system data followed by polygon
// and BLOB blocks, only ever appended; B.zylgi0 .. B.zylgi4, the identifier
// index and the indexes of the southern and northern latitude and the western
// and eastern longitude of the entries' boxes (8-byte records, sorted). The
// records are in geodb/zyl_geodb_records.h. Beside them: B.zylglk, the
// writers' lock file (created at opening, left in place; never delete it
// while the database is open), and while a change is under way, or after
// one failed, B.zylgjn or B.zylgcm (see below).
//
// All entries and indexes are held in memory while a database is open; the
// files are opened and closed inside each operation, except in a LazyWrite
// session (below). Changes go to the entry and data files at once; the index
// files are rewritten after each change, or later when LazyWrite is on.
//
// Entry numbers (DBEntry) are 1-based positions in the entry table, dense
// (deleting an entry moves the last one into its place). Identifiers (ItemId)
// are handed out from the system data's HighestID and never reused.
//
// Several writers. Components in one process and in separate processes may
// open the same database (on a local file system; network file systems are
// not covered). Every operation that writes takes an exclusive lock on
// B.zylglk (flock) for the time of its writes (a LazyWrite session: until it
// ends, see below) and first checks that the files are still those this
// component loaded: B.zylglk counts the changes (odd while one other than an
// add is under way), and the entry file must hold NumEntries whole records. When another writer
// changed the database since this component opened it, the operation raises EZYLGeoDBError
// "<operation>: the database was changed by another writer; open it again." and writes nothing;
// setting DBName again loads the other writer's changes. So entry numbers stay the records'
// positions and no identifier is handed out twice. A component whose view is outdated does not
// write its pending index files (the next opening rebuilds stale ones).
// Reading never waits and reads the in-memory copy, which shows other
// writers' changes only after reopening (after another writer's
// GarbageCollection its blocks have moved: reopen before reading blocks).
// A change of the same database from a progress handler (through any
// component of this thread) would wait for itself and raises EZYLGeoDBError
// instead. Programs that bypass the lock are noticed only when they changed
// the entry count.
//
// LazyWrite session (bulk loads). While LazyWrite is on, the first change
// takes the writers' lock and keeps it, with the lock, entry and data files
// open, until LazyWrite is switched off, the database is closed or another
// one opened, or the component is destroyed. Each change inside the session
// then checks nothing (nobody else can write) and costs its writes only: an
// add of a town writes the system data and the record. A session is
// exclusive: other writers wait for its end as for any operation (a
// component of the same thread raises the EZYLGeoDBError above instead), and
// then find their view outdated when the session changed anything.
//
// Opening never waits for a session. When the lock is held, the opening
// reads the files without it and changes nothing: no repair, no file
// created or cut, no index file written (indexes that do not match are
// rebuilt in memory). It sees every entry whose record the holder has
// written so far (a session's adds up to the last one finished; a record
// being written is left out) and the system data as last written; its view
// is outdated as soon as the holder changes anything more. It waits only
// while a change other than an add is under way, or while a journal or
// compaction marker exists (they belong to an operation in flight or are
// finished by the holder's next operation), polling every 10 ms, and takes
// the lock itself as soon as it is free. Inside the thread that holds the
// lock it raises EZYLGeoDBError instead of waiting for itself.
//
// Failures, crashes and power loss. Each change has a point from which it
// counts as done: the entry record written (adding), the journal B.zylgjn in
// place (replacing, updating, deleting: the record to be written over
// another), the marker B.zylgcm in place (GarbageCollection). A failure or
// crash before that point leaves the entries and the system data as before,
// except that a failed add may have used up an identifier and left an
// unreferenced block at the end of the data file; after it, the change is
// done in memory at once, and on file as soon as the next opening (of any
// component) or the next operation of this component that writes or reads a
// block has finished what the journal or the marker describes, under the
// lock. So a record is never half old, half new, and a reopening shows the
// state before or after an operation, never a mix. The component stays
// usable after any failure. Which of these holds depends on SyncWrites:
// - SyncWrites on (the default): every step is synced before the next one
//   relies on it -- the data file (system data, block) before the entry
//   record that points into it, a journal and the new files of a compaction
//   before they are renamed into place, the folder after each creation,
//   rename and deletion -- and an operation has synced everything it wrote
//   before it returns. The above then holds across power loss and system
//   crashes on a file system that honours fsync, and an operation that
//   returned is never lost.
// - SyncWrites off: it holds when the process is killed (the system's cache
//   survives it), not across power loss or a system crash, after which
//   recent operations may be lost or torn. Bulk loads switch it off for
//   speed.
// Index files are never synced: opening checks each against the entries (one
// record per entry, positions, keys, order) and rebuilds one that lags, is
// torn or damaged; when LazyWrite is off it writes it back. Opening also
// drops a partial record at the end of the entry file, completes a deletion
// that had copied the last record into the gap without cutting the file (the
// record then appears twice), and corrects a HighestID that lags behind the
// entries (in memory). A block that reaches beyond the data file makes the
// read operations raise EZYLGeoDBError; no read leaves the file or the
// caller's memory. A failed opening leaves the component closed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "geodb/zyl_geodb_blockindex.h"
#include "geodb/zyl_geodb_records.h"
#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/rtl/zyl_types.h"
#include "support/zyl_zylbase.h"

namespace zyl {

/// The database component. Owned by its owner component (or by the caller
/// when the owner is null). A component is used from one thread; other
/// components may work on the same database (see the file comment).
class ZYL_API TGeoDB : public TComponent {
 public:
  /// LazyWrite off, OnPercDoneEnabled on, no database open; system data
  /// HighestID 0, DBVersion 4, empty Description, Revision 0.
  explicit TGeoDB(TComponent* AOwner);
  /// Writes pending index changes (LazyWrite on), then releases everything
  /// (the session's lock included).
  /// Errors while writing are swallowed: a destructor cannot report them
  /// (the next opening rebuilds index files that lag).
  ~TGeoDB() override;

  // ---- File set --------------------------------------------------------

  /// Base name of the open database (entry file name without ".zylgds"),
  /// "" when closed.
  String DBName() const;
  /// Opens the database named Value (its extension is dropped; missing files
  /// are created: five empty indexes, an empty entry file and a 260-byte data
  /// file with fresh system data), or closes it with "". An open database is
  /// first closed as by SetDBName(""), except that LazyWrite keeps its value;
  /// the same name reopens it from the files. Closing writes pending index
  /// changes, switches LazyWrite off and resets the system data in memory.
  /// Damaged or stale indexes are rebuilt and interrupted changes finished
  /// (see the file comment) unless another component holds the writers' lock:
  /// then the files are read as they are (see "Opening never waits" in the
  /// file comment). An open session ends first.
  /// @throw EInOutError when a file cannot be created, read or repaired, or
  ///   the data file is shorter than 260 bytes; the component is then closed.
  ///   When the pending index files of the open database cannot be written
  ///   (the first step), it raises EInOutError and that database stays open.
  ///   EZYLGeoDBError when called from a progress handler of a change other
  ///   than an add of the same database, or while this thread's session has
  ///   a failed change to finish (it would wait for itself).
  void SetDBName(const String& Value);

  /// Index changes are written lazily: only at SetLazyWrite(false), at
  /// opening another database, at closing and in the destructor. While on,
  /// the first change starts a session that keeps the writers' lock (see the
  /// file comment).
  bool LazyWrite() const noexcept { return FLazyWrite; }
  /// Switching from true to false writes the five index files (nothing when
  /// no database is open, or when another writer has changed the database
  /// since it was opened) and ends the session, releasing the lock and the
  /// files; writing the same value does nothing. With SyncWrites on every
  /// change of the session was synced when it returned: nothing is left to
  /// sync (index files never are).
  /// @throw EInOutError when an index file cannot be written; LazyWrite and
  ///   the session then stay on.
  void SetLazyWrite(bool Value);

  /// Each change is synced to the disk before the operation returns and in
  /// the order that keeps the files consistent across power loss (see the
  /// file comment). Default true. Off, a change is safe when the process is
  /// killed but not across power loss; bulk loads gain much speed. Kept
  /// across openings and closings.
  bool SyncWrites() const noexcept { return FSyncWrites; }
  /// Switching from false to true while a database is open syncs its entry
  /// file, data file and folder, so that a bulk load ends durable (pending
  /// index files need no sync, see the file comment).
  /// @throw EInOutError when a sync fails; SyncWrites then stays false.
  void SetSyncWrites(bool Value);

  /// Number of entries (0 when closed).
  int32_t NumEntries() const noexcept { return FNumSumItems; }

  // ---- Progress ----------------------------------------------------------

  /// Progress event: called with this component and a percentage, 0 first
  /// and 100 last, by the operations that document it; only when assigned
  /// and OnPercDoneEnabled is true.
  const TOnPercentDoneEvent& OnPercentDone() const noexcept { return FOnPercentDone; }
  void SetOnPercentDone(TOnPercentDoneEvent Value) { FOnPercentDone = std::move(Value); }
  bool OnPercDoneEnabled() const noexcept { return FOnPercDoneEnabled; }
  void SetOnPercDoneEnabled(bool Value) noexcept { FOnPercDoneEnabled = Value; }

  // ---- System data ---------------------------------------------------------

  /// Free text of the system data ("" when closed).
  String Description() const;
  /// Stores the first 60 characters and writes the system data to the data
  /// file. Ignored while no database is open.
  /// @throw EZYLGeoDBError "SetDescription: cannot open database." when the
  ///   data file cannot be written or synced (the value in memory stays
  ///   changed); "SetDescription: the database was changed by another writer;
  ///   open it again." (nothing changed). EInOutError when the lock file
  ///   cannot be used (nothing changed).
  void SetDescription(const String& Value);
  /// Revision number kept for the caller (0 when closed).
  int32_t Revision() const noexcept { return FSystemData.Revision; }
  /// As SetDescription; message "SetRevision: cannot open database.".
  void SetRevision(int32_t Value);
  /// Format version from the system data (4 in a new database).
  int32_t DBVersion() const noexcept { return FSystemData.DBVersion; }
  /// Highest identifier handed out so far.
  int32_t HighestID() const noexcept { return FSystemData.HighestID; }

  // ---- Records and indexes ---------------------------------------------------

  /// Copy of entry ix (1-based, clamped into 1 .. NumEntries). An empty
  /// database gives a cleared record (ItemId 0, gitUndefined, BlobOffset -1).
  TgdbData Data(int32_t ix) const;
  TgdbData GetSumdata(int32_t ix) const { return Data(ix); }

  /// Copy of record ix (1-based, clamped into 1 .. NumEntries) of an index,
  /// with `index` the entry number (stored position + 1). An empty database
  /// gives a zero record.
  TIxItemIDRec IxItemID(int32_t ix) const;
  TIxLLRec IxLatLow(int32_t ix) const;
  TIxLLRec IxLatHigh(int32_t ix) const;
  TIxLLRec IxLongLow(int32_t ix) const;
  TIxLLRec IxLongHigh(int32_t ix) const;
  TIxItemIDRec GetIxItemID(int32_t ix) const { return IxItemID(ix); }
  TIxLLRec GetIxLatLow(int32_t ix) const { return IxLatLow(ix); }
  TIxLLRec GetIxLatHigh(int32_t ix) const { return IxLatHigh(ix); }
  TIxLLRec GetIxLongLow(int32_t ix) const { return IxLongLow(ix); }
  TIxLLRec GetIxLongHigh(int32_t ix) const { return IxLongHigh(ix); }

  /// Position (1 .. length + 1) in the identifier index where ItemID stands
  /// or would be inserted, found by halving: for an absent key the first
  /// position whose key is above it; among equal keys the first one the
  /// halving meets. An empty index gives 1. O(log n): a key that occurs at
  /// most once is found by a faster search with the same result.
  int32_t GetClosestItemIDIx(int32_t ItemID) const;
  /// The same for the coordinate indexes (degrees). The stored 32-bit keys are
  /// widened to double and compared with the argument.
  int32_t GetClosestLatLowIx(double Latit) const;
  int32_t GetClosestLatHighIx(double Latit) const;
  int32_t GetClosestLongLowIx(double Longit) const;
  int32_t GetClosestLongHighIx(double Longit) const;

  /// Entry number of the entry with identifier ItemID, 0 when there is none.
  int32_t SearchForItemID(int32_t ItemID) const;

  /// First entry from StartSearchAt on (1-based; below 1 starts at 1) whose
  /// name equals Name exactly (the 8-bit text, case sensitive), whose kind is
  /// ItemType (gitUndefined: any kind) and whose ClassFlag is ClassNumber
  /// (0: any class). 0 when none matches. Linear in NumEntries.
  int32_t SearchData(const TgdbName& Name, TgdbItem ItemType, int32_t StartSearchAt,
                     uint8_t ClassNumber) const;
  /// First entry with this name, of any kind and class; 0 when none.
  int32_t SearchData(const TgdbName& Name) const;

  /// Entry numbers, ascending, of the entries whose box intersects the box
  /// LatLow .. LatHigh, LongLow .. LongHigh (degrees, edges included): each
  /// entry with LatLow <= the box's LatHigh, LatHigh >= its LatLow, and the
  /// same for the longitudes. Walks the shorter of two index ranges: southern
  /// edges from the box's LatLow less the tallest entry's height up to its
  /// LatHigh, or the same with the western edges; O(log n + k) for k such
  /// candidates (small for points and small boxes). While an entry has a NaN
  /// box value the indexes are not ordered and every entry is tested (O(n)).
  /// An empty or inverted box, and entries with NaN coordinates, give no
  /// match. Boxes are plain longitude intervals (no wrap at 180 degrees).
  std::vector<int32_t> EntriesInBox(double LatLow, double LatHigh, double LongLow,
                                    double LongHigh) const;

  /// Rebuilds the five indexes from the entry table in O(n log n): sorted by
  /// key, equal keys in entry order. Writes them unless LazyWrite is on (or
  /// another writer has changed the database since it was opened).
  void RecalcIndexes();

  // ---- Adding, replacing, deleting -------------------------------------------
  //
  // The add operations return the new entry number, or -1 when no database
  // is open. They increment HighestID (written to the data file first), append
  // the entry's block to the data file, append the record to the entry file
  // and update the indexes. Progress: 0, for polygons round(100 i / n) after
  // point i (from 0), then 100. Names are cut to 59 characters, blank-filled.
  // The box of a polygon entry is computed from its points (no points: 90,
  // -90, 180, -180); the box arguments are ignored then. A town's box is its
  // location. The replace operations take the entry number first and do
  // nothing when no database is open or DBEntry is outside 1 .. NumEntries;
  // they keep ItemId and entry number and append a new block (the old one
  // stays in the file, unreferenced, until GarbageCollection).
  // Errors: EZYLGeoDBError "AddData: cannot open database." when the system
  // data cannot be written; "AddData: no identifier left." when HighestID
  // has reached 2^31 - 1 (nothing is changed); "AddData: the data file would
  // exceed 2 GiB." (or ReplaceData) when a block would not be addressable by
  // its 32-bit offset; "AddData: the database was changed by another writer;
  // open it again." (or ReplaceData) when another writer has changed it
  // since it was opened (nothing is changed); EInOutError for other file
  // errors. After an error the entry is added or replaced, or not at all (see
  // the file comment): a failed add may have used up an identifier and left
  // an unreferenced block; the component stays usable.

  int32_t AddBorder(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                    TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                    float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
  int32_t AddCity(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine, TDateTime Date,
                  int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                  float Altitude, uint8_t ClassNumber, int32_t UserTag);
  /// Closed polygon.
  int32_t AddLake(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                  int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                  float Altitude, uint8_t ClassNumber, int32_t UserTag);
  /// Open polyline (as AddRoad, AddRoute).
  int32_t AddRiver(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                   int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                   float Altitude, uint8_t ClassNumber, int32_t UserTag);
  int32_t AddRoad(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                  int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                  float Altitude, uint8_t ClassNumber, int32_t UserTag);
  int32_t AddRoute(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                   int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                   float Altitude, uint8_t ClassNumber, int32_t UserTag);
  /// A point; no block in the data file.
  int32_t AddTown(const TgdbName& Name, TDateTime Date, int32_t StateFlag, TSCoords Location,
                  float Altitude, uint8_t ClassNumber, int32_t UserTag);

  void ReplaceBorder(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                     bool ClosedLine, TDateTime Date, int32_t StateFlag, float LatLow,
                     float LatHigh, float LongLow, float LongHigh, float Altitude,
                     uint8_t ClassNumber, int32_t UserTag);
  void ReplaceCity(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                   bool ClosedLine, TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                   float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                   int32_t UserTag);
  void ReplaceLake(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                   TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                   float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
  void ReplaceRiver(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                    TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                    float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
  void ReplaceRoad(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                   TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                   float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
  void ReplaceRoute(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                    TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                    float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
  void ReplaceTown(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                   TSCoords Location, float Altitude, uint8_t ClassNumber, int32_t UserTag);

  /// Removes entry DbEntry: the last entry takes its number; its block stays
  /// in the data file. Nothing happens when no database is open or DbEntry
  /// is outside 1 .. NumEntries. No progress event. Errors as for the
  /// replace operations ("DeleteData: ...").
  void DeleteData(int32_t DbEntry);

  /// Replaces the caller's fields of entry DbEntry with those of GdbData:
  /// Name, Altitude, ClassFlag, Tag, Date, StateFlag and, for towns, BLOBs
  /// and undefined kinds, the box. ItemId, BlobOffset, ItemKind,
  /// NumPoints/Size, Closed and a polygon's box are kept, so the record stays
  /// consistent with its block. Indexes as for a replace. Nothing happens when
  /// no database is open or DbEntry is outside 1 .. NumEntries. Errors as
  /// for the replace operations ("UpdateBasicData: ...").
  void UpdateBasicData(int32_t DbEntry, const TgdbData& GdbData);

  // ---- BLOBs -------------------------------------------------------------------
  //
  // A BLOB block is the 1024-byte metadata followed by the content. Content
  // moves in chunks of 16384 bytes; progress after the k-th full chunk is
  // round(100 k 16384 / size) (a file's last partial chunk reports too and can
  // exceed 100), then 100. The box is stored as given. Results as for the
  // add and replace operations above.

  /// Stores the file FileName under its file name part; Date becomes the
  /// file's modification time, MInfo.FilePath the path (cut to 127 characters,
  /// and the cut path is the one read). Size is the number of bytes read.
  /// @throw EInOutError when the file cannot be read (the metadata has then
  ///   been appended to the data file, no entry is added).
  int32_t AddBLOB(const String& FileName, TDateTime Date, int32_t StateFlag, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                  int32_t UserTag, const TMetaInfo& MInfo);
  /// As above, stored under the file name part of FNameInDB.
  int32_t AddBLOB(const String& FileName, const String& FNameInDB, TDateTime Date,
                  int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                  float Altitude, uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo);
  /// As above, but the stored FilePath is OrgFilePath (cut to 127); stored in
  /// one step, so that a failure never leaves the entry with the other path.
  int32_t AddBLOB(const String& FileName, const String& FNameInDB, const String& OrgFilePath,
                  TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                  float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                  const TMetaInfo& MInfo);
  /// Stores SizeOfBLOBData bytes from PBLOBData under Name, MInfo as given.
  /// @throw EZYLGeoDBError "AddData: invalid BLOB data." when SizeOfBLOBData
  ///   is negative, or positive with a null PBLOBData.
  int32_t AddBLOB(const TgdbName& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                  int32_t UserTag, const TMetaInfo& MInfo, const void* PBLOBData,
                  int32_t SizeOfBLOBData);
  /// Stores the whole content of Data (from its first byte; its position is
  /// ignored).
  int32_t AddBLOB(const TgdbName& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                  int32_t UserTag, const TMetaInfo& MInfo, const TMemoryStream& Data);

  void ReplaceBLOB(int32_t DBEntry, const String& FileName, TDateTime Date, int32_t StateFlag,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                   uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo);
  void ReplaceBLOB(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                   uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                   const void* PBLOBData, int32_t SizeOfBLOBData);
  void ReplaceBLOB(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                   uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                   const TMemoryStream& Data);

  // ---- Reading blocks ----------------------------------------------------------
  //
  // DBEntry 0 or below reads entry 1; above NumEntries (or no database open)
  // gives false. A block that reaches beyond the data file (damaged
  // BlobOffset, NumPoints or Size) raises EZYLGeoDBError
  // "<operation>: entry N: block lies outside the data file."; nothing is
  // read past the file and nothing written past the caller's memory.

  /// Points of a polygon entry into Polygon; false (Polygon unchanged) for
  /// other kinds or a BlobOffset of -1. Progress 0, round(100 i / n) after
  /// point i (from 1) when i is a multiple of n div 100 + 1, then 100
  /// (also when false; none without an open database).
  bool RetrievePolygon(int32_t DBEntry, TgdbPolygon& Polygon);

  /// Content of a BLOB entry into a file, metadata into MetaInfo. A Filepath
  /// that is empty or ends with '/' or '\' gets the entry's name appended,
  /// reduced by ReduceStringToFN83CompliantChars. The target is replaced.
  /// False without events for other kinds.
  /// @throw EZYLGeoDBError "RetrieveBLOB: invalid filename." when no file
  ///   name results.
  bool RetrieveBLOB(int32_t DBEntry, const String& Filepath, TMetaInfo& MetaInfo);
  /// Content into PBLOBData (at most SizeOfBLOBData bytes).
  /// @throw EZYLGeoDBError "RetrieveBLOB: BLOB to be retrieved is larger than
  ///   SizeOfBlobData." (MetaInfo has been delivered).
  bool RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, void* PBLOBData, int32_t SizeOfBLOBData);
  /// Content into BlobStream, which is resized to the content; its position
  /// ends at its end. Other kinds leave it alone.
  bool RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, TMemoryStream& BlobStream);

  /// Metadata of a BLOB entry; false for other kinds. No progress event.
  bool GetMetaInfo(int32_t DBEntry, TMetaInfo& MetaInfo);
  /// Writes MetaInfo in place over the metadata of a BLOB entry (the content
  /// stays where it is); false for other kinds.
  /// @throw EInOutError when it cannot be written; EZYLGeoDBError when the
  ///   block lies outside the data file or another writer has changed the
  ///   database ("UpdateMetaInfo: ...").
  bool UpdateMetaInfo(int32_t DBEntry, const TMetaInfo& MetaInfo);

  // ---- Maintenance ---------------------------------------------------------------

  /// Compacts the data file: copies the system data and every block still
  /// referenced (in entry order) into a new file, writes the entry file with
  /// the new offsets into a second one, puts the marker B.zylgcm in place and
  /// renames both over the old files. A failure or crash before the marker
  /// leaves the old files intact; after it the compaction counts as done (see
  /// the file comment). Progress 0, per entry, 100. Nothing happens when no
  /// database is open.
  /// @throw EInOutError on file errors; EZYLGeoDBError when a block lies
  ///   outside the data file or another writer has changed the database
  ///   (nothing is changed then).
  void GarbageCollection();

  /// Writes a readable text dump (UTF-8) of the system data, every entry and
  /// the five indexes to FileName. Nothing happens when no database is open.
  void ExportDataDebug(const String& FileName) const;

 private:
  /// Held by every operation that writes (zyl_geodb_writelock_detail.h).
  class TWriteLock;
  /// The lock and files a LazyWrite session keeps.
  struct TSession;

  /// Reads the files of Base (the opening after the lock decision). Locked:
  /// creates missing files and repairs; otherwise changes no file.
  void LoadFiles(const String& Base, const String& LockName, uint64_t ChangeCount, bool Locked);
  /// The open file FileName (the data or entry file) for writing: the
  /// session's, opened once, or a new one held by Own.
  TFileStream& WritableFile(const String& FileName, std::unique_ptr<TFileStream>& Own);
  void ReleaseSessionFiles() noexcept;

  [[noreturn]] void RaiseError(const String& Text) const;
  void Progress(int32_t Percent);
  /// Writes (and with SyncWrites syncs) the system data; any failure raises
  /// "<Operation>: cannot open database.". The caller holds the lock.
  void WriteSystemData(const char16_t* Operation);
  void CloseDatabase();
  /// Writes the five index files; the caller holds the lock.
  void SaveAllIndexes();
  void SaveIndex(int32_t Index);
  /// Inside a change (lock held): SaveAllIndexes unless LazyWrite is on.
  void SaveIndexesUnlessLazy();
  /// Outside a change: takes the lock and writes the five index files unless
  /// another writer has changed the database since it was opened.
  void SaveIndexesLocked(const char16_t* Operation);
  void InsertIntoIndex(int32_t Entry, const TgdbData& Rec);
  void RemoveIndexEntries(int32_t Entry);
  /// Entry Entry becomes Rec in the table and the indexes.
  void ReplaceInMemory(int32_t Entry, const TgdbData& Rec);
  void RenumberIndexEntries(int32_t From, int32_t To);
  using TIdIndex = TBlockedIndex<TIxItemIDRec>;
  using TLLIndex = TBlockedIndex<TIxLLRec>;
  static void SortIxItemIDInto(TIdIndex& Ix, const TIxItemIDRec& Rec);
  /// Sorted: the index holds no NaN key (the fast search is exact then).
  static void SortIxInto(TLLIndex& Ix, const TIxLLRec& Rec, bool Sorted);
  void BuildIndexes();
  /// Zeroes the largest extents and the NaN count, which ScanEntries adds to.
  void ResetScan();
  void ScanEntries(const TgdbData* Records, std::size_t Count);
  /// Reads the five index files (names set), checking each against the
  /// entries' keys (TIndexCheck::KeyBits, one array per index) while it is
  /// read. False as soon as one must be rebuilt; the rest is then not read.
  bool LoadIndexes(std::vector<uint32_t> (&Keys)[5]);
  void GrowExtents(const TgdbData& Rec);
  /// Writes Rec over entry Entry, through the journal, and leaves the entry
  /// file NewCount records long. Commit changes the memory to match; it runs
  /// once the journal is in place, also when a later step fails.
  void OverwriteEntry(int32_t Entry, const TgdbData& Rec, int32_t NewCount,
                      const std::function<void()>& Commit);
  void CheckBlock(const char16_t* Operation, int32_t Entry, int64_t DataSize, int64_t Bytes) const;

  /// Where a BLOB's content comes from (the last arguments of AddData).
  struct TBlobSource {
    const TMetaInfo* MetaInfo = nullptr;  ///< stored as given
    const void* Data = nullptr;
    int32_t Size = 0;
    bool FromFile = false;
    /// FromFile: the file read; null: MetaInfo's FilePath.
    const String* SourcePath = nullptr;
  };
  TgdbData BuildRecord(const TgdbName& Name, bool Closed, TgdbItem Kind, uint8_t ClassNumber,
                       TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                       float LongLow, float LongHigh, float Altitude, int32_t UserTag) const;
  /// Completes Rec by kind (box of a polygon, Closed) and appends its block
  /// to Data, the open data file (may be null for kinds without a block).
  void WriteBlock(const char16_t* Operation, TgdbData& Rec, const TgdbPolygon& Polygon,
                  const TBlobSource& Blob, TFileStream* Data);
  void WriteBlobBlock(const char16_t* Operation, TgdbData& Rec, const TBlobSource& Blob,
                      TFileStream& Data);
  TMetaInfo ReadMeta(TFileStream& File, int32_t Entry, const char16_t* Operation,
                     bool WholeBlock) const;
  int32_t AddData(const TgdbName& Name, const TgdbPolygon& Polygon, bool Closed, TgdbItem Kind,
                  uint8_t ClassNumber, TDateTime Date, int32_t StateFlag, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float Altitude, int32_t UserTag,
                  const TBlobSource& Blob);
  /// AddData once the lock is held.
  int32_t AddLocked(const TgdbName& Name, const TgdbPolygon& Polygon, bool Closed, TgdbItem Kind,
                    uint8_t ClassNumber, TDateTime Date, int32_t StateFlag, float LatLow,
                    float LatHigh, float LongLow, float LongHigh, float Altitude, int32_t UserTag,
                    const TBlobSource& Blob);
  void ReplaceData(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, bool Closed,
                   TgdbItem Kind, uint8_t ClassNumber, TDateTime Date, int32_t StateFlag,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                   int32_t UserTag, const TBlobSource& Blob);
  int32_t EntryForRead(int32_t DBEntry);
  /// Moves Size content bytes chunk by chunk (Move(copied, count)), raising
  /// the progress event after each chunk.
  void CopyContent(int64_t Size, const std::function<void(int64_t, int64_t)>& Move);
  /// The memory and stream forms of RetrieveBLOB: Target checks the entry and
  /// returns where its content goes.
  bool RetrieveToMemory(int32_t DBEntry, TMetaInfo& MetaInfo,
                        const std::function<uint8_t*(const TgdbData&)>& Target);

  String FNameGDS;
  String FNameGDD;
  String FNameIX[5];
  std::vector<TgdbData> FSumData;
  int32_t FNumSumItems = 0;
  bool FLazyWrite = false;
  TIdIndex FIx0ItemId;
  TLLIndex FIx1LatLo, FIx2LatHi, FIx3LongLo, FIx4LongHi;
  TOnPercentDoneEvent FOnPercentDone;
  bool FOnPercDoneEnabled = true;
  TgdbSystemData FSystemData;
  // Largest box height and width of the entries (degrees), for EntriesInBox.
  double FMaxLatExtent = 0;
  double FMaxLongExtent = 0;
  // Entries with a NaN box value: their keys leave the coordinate indexes
  // unordered, so searches there use the plain halving.
  int64_t FNanEntries = 0;
  bool FSyncWrites = true;
  // Lock file of the open database and the change count this component's
  // view of the files belongs to (see the file comment).
  String FNameLock;
  uint64_t FChangeCount = 0;
  // A change of this component counted as done (its journal or compaction
  // marker in place) but failed before its files were finished: the next
  // writer's lock finishes them first, and blocks are read only after that.
  bool FUnfinishedWork = false;
  // The LazyWrite session, from its first change to its end (null outside).
  std::unique_ptr<TSession> FSession;
};

}  // namespace zyl
