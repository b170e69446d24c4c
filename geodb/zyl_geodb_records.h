// Records and free functions of the geographic database (module Zyl_geodb):
// the entry record, the system data, the BLOB metadata, the two index record
// types and the helpers that fill or read them. Included by geodb/zyl_geodb.h;
// include that header instead.
//
// Every record here is the exact byte image of its file form: packed,
// little-endian, identical in 32-bit and 64-bit builds (checked below), so a
// record is read and written with one block transfer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_shortstring.h"
#include "platform/rtl/zyl_types.h"
#include "support/zyl_geotypes.h"
#include "support/zyl_zylbase.h"

namespace zyl {

static_assert(std::endian::native == std::endian::little,
              "the database files are little-endian and read as memory images");

/// Error of the database module. A TGeoDB raises it in the component form
/// `Component "Name": text`.
class ZYL_API EZYLGeoDBError : public EZYLError {
 public:
  using EZYLError::EZYLError;
};

/// A position with height: degrees, degrees, caller's unit. Declared for
/// callers; no operation of the database uses it.
struct TPositionData {
  double Latit = 0;
  double Longit = 0;
  double Height = 0;
};

/// Kind of a database entry; one byte on file. A file may hold any byte
/// value here: values above gitUndefined are treated like gitUndefined.
enum TgdbItem : uint8_t {
  gitBorder,    ///< polygon block
  gitTown,      ///< a point: the box is the location; no block
  gitCity,      ///< polygon block
  gitLake,      ///< polygon block, always closed
  gitRiver,     ///< polygon block, open
  gitRoad,      ///< polygon block, open
  gitRoute,     ///< polygon block, open
  gitBLOB,      ///< metadata and content block
  gitUndefined  ///< no block
};

/// Names of the item kinds, indexed by TgdbItem: "Border", "Town", "City",
/// "Lake", "River", "Road", "Route", "BLOB", "Undefined".
ZYL_API extern const String GDB_ITEMNAMES[9];

/// True for the six kinds whose block is a polygon (gitBorder, gitCity,
/// gitLake, gitRiver, gitRoad, gitRoute).
ZYL_API bool IsPolygonKind(TgdbItem Kind) noexcept;

/// The five metadata fields of a TMetaInfo. Declared for callers.
enum TMetaItem : uint8_t { miKwd, miCaption, miFilePath, miDescriptor, miComment };

/// Entry name: a length byte and 59 Windows-1252 characters (60 bytes).
/// Converts implicitly from String; longer text is cut to 59 characters.
using TgdbName = ShortString<59>;

/// Polygon points, in the order stored.
using TgdbPolygon = std::vector<TSCoords>;

#pragma pack(push, 1)

/// One entry: 120 bytes, the same in memory and in the entry file (.zylgds).
/// For gitBLOB the field at offset 112 is read as Size (content bytes after
/// the 1024-byte metadata), for the polygon kinds as NumPoints.
struct TgdbData {
  int32_t ItemId = 0;     ///< identifier, unique, never reused
  TgdbName Name;          ///< bytes after the length are blanks when the database writes
  float Altitude = 0;     ///< caller's unit
  uint8_t ClassFlag = 0;  ///< class number given by the caller
  uint8_t Unused69[3] = {};
  int32_t Tag = 0;          ///< user tag
  int32_t BlobOffset = -1;  ///< byte offset of the block in the data file; -1: none
  TDateTime Date = 0;       ///< days since 1899-12-30
  int32_t StateFlag = 0;    ///< stored and returned, never interpreted
  float LatLow = 0;         ///< bounding box: southern latitude, degrees
  float LatHigh = 0;        ///< northern latitude, degrees
  float LongLow = 0;        ///< western longitude, degrees
  float LongHigh = 0;       ///< eastern longitude, degrees
  TgdbItem ItemKind = gitUndefined;
  uint8_t Unused109[3] = {};
  union {
    int32_t NumPoints = 0;  ///< polygon kinds: points in the block
    int32_t Size;           ///< gitBLOB: content bytes
  };
  /// Polygon kinds: the line is closed. A byte, not a bool, because a file
  /// may hold any value there: 0 is false, everything else true.
  uint8_t Closed = 0;
  uint8_t Unused117[3] = {};
};

/// System data: bytes 0 to 259 of the data file (.zylgdd).
struct TgdbSystemData {
  int32_t HighestID = 0;        ///< last identifier handed out
  int32_t DBVersion = 4;        ///< format version
  ShortString<63> Description;  ///< the operations store at most 60 characters
  int32_t Revision = 0;         ///< kept for the caller
  uint8_t Reserved[184] = {};   ///< kept as read
};

/// Metadata in front of every BLOB's content: 1024 bytes.
struct TMetaInfo {
  ShortString<255> Keywords;
  ShortString<127> Caption;
  ShortString<127> FilePath;  ///< also the source path of the file forms of AddBLOB
  ShortString<255> Descriptor;
  ShortString<255> Comment;
};

/// Record of the identifier index (.zylgi0): 8 bytes. On file and in memory
/// `index` is the entry's 0-based position; the accessors of TGeoDB return
/// it plus 1 (the entry number).
struct TIxItemIDRec {
  int32_t ItemID = 0;
  int32_t index = 0;
};

/// Record of a coordinate index (.zylgi1 to .zylgi4): key in degrees, then
/// the position as in TIxItemIDRec.
struct TIxLLRec {
  float LLValue = 0;
  int32_t index = 0;
};

#pragma pack(pop)

using TIxItemIDRecArray = std::vector<TIxItemIDRec>;
using TIxLLRecArray = std::vector<TIxLLRec>;

static_assert(sizeof(TgdbData) == 120 && std::is_trivially_copyable_v<TgdbData>);
static_assert(offsetof(TgdbData, Name) == 4 && offsetof(TgdbData, Altitude) == 64);
static_assert(offsetof(TgdbData, ClassFlag) == 68 && offsetof(TgdbData, Tag) == 72);
static_assert(offsetof(TgdbData, BlobOffset) == 76 && offsetof(TgdbData, Date) == 80);
static_assert(offsetof(TgdbData, StateFlag) == 88 && offsetof(TgdbData, LatLow) == 92);
static_assert(offsetof(TgdbData, LatHigh) == 96 && offsetof(TgdbData, LongLow) == 100);
static_assert(offsetof(TgdbData, LongHigh) == 104 && offsetof(TgdbData, ItemKind) == 108);
static_assert(offsetof(TgdbData, NumPoints) == 112 && offsetof(TgdbData, Size) == 112);
static_assert(offsetof(TgdbData, Closed) == 116);
static_assert(sizeof(TgdbSystemData) == 260 && std::is_trivially_copyable_v<TgdbSystemData>);
static_assert(offsetof(TgdbSystemData, DBVersion) == 4);
static_assert(offsetof(TgdbSystemData, Description) == 8);
static_assert(offsetof(TgdbSystemData, Revision) == 72);
static_assert(offsetof(TgdbSystemData, Reserved) == 76);
static_assert(sizeof(TMetaInfo) == 1024 && std::is_trivially_copyable_v<TMetaInfo>);
static_assert(offsetof(TMetaInfo, Caption) == 256 && offsetof(TMetaInfo, FilePath) == 384);
static_assert(offsetof(TMetaInfo, Descriptor) == 512 && offsetof(TMetaInfo, Comment) == 768);
static_assert(sizeof(TIxItemIDRec) == 8 && sizeof(TIxLLRec) == 8);
static_assert(offsetof(TIxItemIDRec, index) == 4 && offsetof(TIxLLRec, index) == 4);

/// Resets an entry record: Name empty with its 59 characters blank (0x20),
/// BlobOffset -1, ItemId, ClassFlag, Tag, StateFlag, the box and Altitude 0,
/// ItemKind gitUndefined, Closed false, Date the current local date and time.
/// NumPoints/Size and the unused bytes are left as they are.
ZYL_API void ClearGdbData(TgdbData& Data);

/// Makes the five metadata strings empty (length bytes 0); the other bytes
/// are left as they are.
ZYL_API void ClearMetaInfo(TMetaInfo& MetaInfo);

/// The record's LatLow and LongLow: the location of a town, the south-west
/// corner of the box of any other entry.
ZYL_API TSCoords ExtractLocation(const TgdbData& Data);

/// Latitude as text: the value clamped into -90 .. 90, its absolute value
/// formatted by DegreeToStr(value, Format, Precision), then " S" when the
/// clamped value is below 0, otherwise " N" (-0 gives " N").
ZYL_API String GeoLatitude(double Latitude, TDegreeFormat Format, int32_t Precision);

/// Longitude as text: clamped into -180 .. 180, suffix " W" below 0, else " E".
ZYL_API String GeoLongitude(double Longitude, TDegreeFormat Format, int32_t Precision);

/// True when the entry refers to a block of the data file: a BLOB, or a
/// polygon kind whose BlobOffset is not negative.
ZYL_API bool HasBlock(const TgdbData& Data) noexcept;

/// Bytes of the entry's block: 1024 + Size for a BLOB, 8 per point for a
/// polygon, 0 without a block; -1 when the count is negative (damaged).
ZYL_API int64_t BlockBytes(const TgdbData& Data) noexcept;

/// Key of coordinate index K of an entry: 1 LatLow, 2 LatHigh, 3 LongLow,
/// 4 LongHigh. Inline: opening gathers it for every entry.
inline float CoordinateKey(const TgdbData& Data, int K) {
  switch (K) {
    case 1:
      return Data.LatLow;
    case 2:
      return Data.LatHigh;
    case 3:
      return Data.LongLow;
    default:
      return Data.LongHigh;
  }
}

/// Checks one index against the entry table, its records fed in index order:
/// as many records as entries, each position (0-based, as on file) inside the
/// table and met once, each key equal to its entry's field (a coordinate bit
/// for bit, so that a NaN key matches its own entry) and keys ascending (NaN
/// keys compare with nothing). Used at opening, by the file check of the
/// command-line tool and by tests; it stops at the first problem.
class ZYL_API TIndexCheck {
 public:
  /// Index K: 0 the identifiers, 1 .. 4 the coordinates (CoordinateKey).
  /// NumRecords is the length of the index.
  TIndexCheck(const std::vector<TgdbData>& Entries, int K, std::size_t NumRecords);
  /// The same with the entries' keys given as KeyBits(entry, K), one per
  /// entry (gathered by the caller, for example for all indexes in one pass).
  TIndexCheck(std::vector<uint32_t> EntryKeys, std::size_t NumRecords);
  /// Key of index K of an entry as 32 bits (a coordinate's bit pattern).
  static uint32_t KeyBits(const TgdbData& Data, int K) noexcept {
    return K == 0 ? static_cast<uint32_t>(Data.ItemId)
                  : std::bit_cast<uint32_t>(CoordinateKey(Data, K));
  }
  /// Checks the next Count records; false once a problem has been found.
  bool Feed(const TIxItemIDRec* Records, std::size_t Count);
  bool Feed(const TIxLLRec* Records, std::size_t Count);
  bool Ok() const noexcept { return FProblem.empty(); }
  /// The first problem found ("record 3: keys out of order"), "" when none.
  const std::string& Problem() const noexcept { return FProblem; }

 private:
  template <class Rec>
  bool FeedRecords(const Rec* Records, std::size_t Count);

  // Key bits of each entry, gathered in one pass: the records then look up
  // a compact array instead of the entry table (large and hit at random).
  std::vector<uint32_t> FKeys;
  std::vector<uint64_t> FSeen;  // one bit per entry: small enough for the cache
  std::size_t FDone = 0;
  double FPrevious = 0;
  std::string FProblem;
};

/// Checks a whole index held in one array; "" when consistent, else the
/// first problem.
template <class Rec>
std::string IndexProblem(const std::vector<TgdbData>& Entries, int K,
                         const std::vector<Rec>& Records) {
  TIndexCheck check(Entries, K, Records.size());
  check.Feed(Records.data(), Records.size());
  return check.Problem();
}

/// The system data of a database without opening it: the first 260 bytes of
/// its data file, the base name of FileName (any extension is dropped) plus
/// ".zylgdd".
/// @throw EInOutError when the data file cannot be opened or is shorter than
///   260 bytes.
ZYL_API TgdbSystemData ReadSystemInformation(const String& FileName);

}  // namespace zyl
