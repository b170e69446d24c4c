// TGeoDB: a small geographic database in a set of seven binary files.
//
// Files of a database with base name B (the name given to DBName without its
// extension): B.zylgds, the entry records (120 bytes each, no header; record
// k is entry k + 1); B.zylgdd, the 260-byte system data followed by polygon
// and BLOB blocks, only ever appended; B.zylgi0 .. B.zylgi4, the identifier
// index and the indexes of the southern and northern latitude and the western
// and eastern longitude of the entries' boxes (8-byte records, sorted). The
// records are in geodb/zyl_geodb_records.h.
//
// All entries and indexes are held in memory while a database is open; the
// files are opened and closed inside each operation, nothing is locked.
// Changes go to the entry and data files at once; the index files are
// rewritten after each change, or later when LazyWrite is on.
//
// Entry numbers (DBEntry) are 1-based positions in the entry table, dense
// (deleting an entry moves the last one into its place). Identifiers (ItemId)
// are handed out from the system data's HighestID and never reused.
//
// Robustness: opening checks the file set. An index file whose record count
// differs from the entry count, that holds a position outside the table, a
// position twice, a key that differs from its entry or keys out of order (a
// process died between writing the entry file and the index files, or the
// file is damaged) is rebuilt from the entries with RecalcIndexes and, when
// LazyWrite is off, written back. A deletion that was interrupted after the
// last record had been copied into the gap (the last record then appears
// twice) is completed. Writing an entry over another (replacing, updating,
// deleting) is journalled in B.zylgjn, which exists only while the write is
// under way; after a crash the next opening redoes the write, so a record is
// never left half old, half new. A block that reaches beyond the data file
// makes the read operations raise EZYLGeoDBError; no read leaves the file or
// the caller's memory. A failed opening leaves the component closed.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "geodb/zyl_geodb_blockindex.h"
#include "geodb/zyl_geodb_records.h"
#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/rtl/zyl_types.h"
#include "support/zyl_zylbase.h"

namespace zyl {

/// The database component. Owned by its owner component (or by the caller
/// when the owner is null). Used from one thread.
class TGeoDB : public TComponent {
 public:
  /// LazyWrite off, OnPercDoneEnabled on, no database open; system data
  /// HighestID 0, DBVersion 4, empty Description, Revision 0.
  explicit TGeoDB(TComponent* AOwner);
  /// Writes pending index changes (LazyWrite on), then releases everything.
  /// Errors while writing are swallowed: a destructor cannot report them.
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
  /// Damaged or stale indexes are rebuilt (see the file comment).
  /// @throw EInOutError when a file cannot be created or read, or the data
  ///   file is shorter than 260 bytes; the component is then closed.
  void SetDBName(const String& Value);

  /// Index changes are written lazily: only at SetLazyWrite(false), at
  /// opening another database, at closing and in the destructor.
  bool LazyWrite() const noexcept { return FLazyWrite; }
  /// Switching from true to false writes the five index files (nothing when
  /// no database is open); writing the same value does nothing.
  void SetLazyWrite(bool Value);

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
  ///   data file cannot be written (the value in memory stays changed).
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
  /// key, equal keys in entry order. Writes them unless LazyWrite is on.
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
  // has reached 2^31 - 1 (nothing is changed); "AddData: the data file would exceed 2 GiB." (or
  // ReplaceData) when a block would not be addressable by its 32-bit offset;
  // EInOutError for other file errors (the operation stops there; a block
  // written without its record is merely orphaned).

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
  /// is outside 1 .. NumEntries. No progress event.
  void DeleteData(int32_t DbEntry);

  /// Replaces the caller's fields of entry DbEntry with those of GdbData:
  /// Name, Altitude, ClassFlag, Tag, Date, StateFlag and, for towns, BLOBs
  /// and undefined kinds, the box. ItemId, BlobOffset, ItemKind,
  /// NumPoints/Size, Closed and a polygon's box are kept, so the record stays
  /// consistent with its block. Indexes as for a replace. Nothing happens when
  /// no database is open or DbEntry is outside 1 .. NumEntries.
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
  /// As above, then the stored FilePath is set to OrgFilePath (cut to 127).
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
  /// stays where it is); false for other kinds or when not written.
  bool UpdateMetaInfo(int32_t DBEntry, const TMetaInfo& MetaInfo);

  // ---- Maintenance ---------------------------------------------------------------

  /// Compacts the data file: copies the system data and every block still
  /// referenced (in entry order) into a new file, then renames it over the
  /// data file and rewrites the entry file with the new offsets the same way.
  /// A crash before the renames leaves the old files intact. Progress 0,
  /// per entry, 100. Nothing happens when no database is open.
  /// @throw EInOutError on file errors; EZYLGeoDBError when a block lies
  ///   outside the data file (nothing is changed then).
  void GarbageCollection();

  /// Writes a readable text dump (UTF-8) of the system data, every entry and
  /// the five indexes to FileName. Nothing happens when no database is open.
  void ExportDataDebug(const String& FileName) const;

 private:
  struct TOpenState;

  [[noreturn]] void RaiseError(const String& Text) const;
  void Progress(int32_t Percent);
  void WriteSystemData(const char16_t* Operation);
  void CloseDatabase();
  void SaveAllIndexes();
  void SaveIndex(int32_t Index);
  void SaveIndexesUnlessLazy();
  void InsertIntoIndex(int32_t Entry, const TgdbData& Rec);
  void RemoveIndexEntries(int32_t Entry);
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
  void WriteEntry(int32_t Entry, const TgdbData& Rec);
  /// Writes Rec over entry Entry, through the journal, and leaves the entry
  /// file NewCount records long.
  void OverwriteEntry(int32_t Entry, const TgdbData& Rec, int32_t NewCount);
  void CheckBlock(const char16_t* Operation, int32_t Entry, int64_t DataSize, int64_t Bytes) const;

  /// Where a BLOB's content comes from (the last arguments of AddData).
  struct TBlobSource {
    const TMetaInfo* MetaInfo = nullptr;
    const void* Data = nullptr;
    int32_t Size = 0;
    bool FromFile = false;
  };
  TgdbData BuildRecord(const TgdbName& Name, bool Closed, TgdbItem Kind, uint8_t ClassNumber,
                       TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                       float LongLow, float LongHigh, float Altitude, int32_t UserTag) const;
  void WriteBlock(const char16_t* Operation, TgdbData& Rec, const TgdbPolygon& Polygon,
                  const TBlobSource& Blob);
  void WriteBlobBlock(const char16_t* Operation, TgdbData& Rec, const TBlobSource& Blob);
  TMetaInfo ReadMeta(TFileStream& File, int32_t Entry, const char16_t* Operation,
                     bool WholeBlock) const;
  int32_t AddData(const TgdbName& Name, const TgdbPolygon& Polygon, bool Closed, TgdbItem Kind,
                  uint8_t ClassNumber, TDateTime Date, int32_t StateFlag, float LatLow,
                  float LatHigh, float LongLow, float LongHigh, float Altitude, int32_t UserTag,
                  const TBlobSource& Blob);
  void ReplaceData(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon, bool Closed,
                   TgdbItem Kind, uint8_t ClassNumber, TDateTime Date, int32_t StateFlag,
                   float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                   int32_t UserTag, const TBlobSource& Blob);
  int32_t EntryForRead(int32_t DBEntry) const;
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
};

}  // namespace zyl
