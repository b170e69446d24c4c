// Free functions of the database module: record helpers, the hemisphere
// formatting of coordinates and reading a database's system data.
#include "geodb/zyl_geodb_records.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "geodb/zyl_geodb_detail.h"
#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_stream.h"
#include "support/zyl_filesys.h"
#include "support/zyl_math1.h"

namespace zyl {

const String GDB_ITEMNAMES[9] = {u"Border", u"Town",  u"City", u"Lake",     u"River",
                                 u"Road",   u"Route", u"BLOB", u"Undefined"};

// False for gitTown, gitBLOB, gitUndefined and any byte value above them.
bool IsPolygonKind(TgdbItem Kind) noexcept {
  switch (Kind) {
    case gitBorder:
    case gitCity:
    case gitLake:
    case gitRiver:
    case gitRoad:
    case gitRoute:
      return true;
    default:
      return false;
  }
}

void ClearGdbData(TgdbData& Data) {
  Data.Name.Len = 0;
  // Only the Name bytes are blanked. NumPoints/Size and the unused bytes keep their old contents.
  std::memset(Data.Name.Data, ' ', sizeof Data.Name.Data);
  Data.BlobOffset = -1;
  Data.ItemId = 0;
  Data.ClassFlag = 0;
  Data.Tag = 0;
  Data.ItemKind = gitUndefined;
  Data.Closed = 0;
  Data.Date = Now();
  Data.StateFlag = 0;
  Data.LatLow = 0;
  Data.LatHigh = 0;
  Data.LongLow = 0;
  Data.LongHigh = 0;
  Data.Altitude = 0;
}

void ClearMetaInfo(TMetaInfo& MetaInfo) {
  MetaInfo.Keywords.Len = 0;
  MetaInfo.Caption.Len = 0;
  MetaInfo.FilePath.Len = 0;
  MetaInfo.Descriptor.Len = 0;
  MetaInfo.Comment.Len = 0;
}

TSCoords ExtractLocation(const TgdbData& Data) { return TSCoords{Data.LatLow, Data.LongLow}; }

namespace {
String Hemisphere(double Value, double Limit, TDegreeFormat Format, int32_t Precision,
                  const char16_t* Negative, const char16_t* Positive) {
  // NaN is kept out of the formatter; it reads as 0.
  const double v = std::isnan(Value) ? 0.0 : std::clamp(Value, -Limit, Limit);
  // Example: -45.5 formats as DegreeToStr(45.5, ...) followed by " S". A value of -0 is not below
  // 0, so it gets the positive suffix.
  return DegreeToStr(std::fabs(v), Format, Precision) + (v < 0 ? Negative : Positive);
}
}  // namespace

String GeoLatitude(double Latitude, TDegreeFormat Format, int32_t Precision) {
  return Hemisphere(Latitude, 90.0, Format, Precision, u" S", u" N");
}

String GeoLongitude(double Longitude, TDegreeFormat Format, int32_t Precision) {
  return Hemisphere(Longitude, 180.0, Format, Precision, u" W", u" E");
}

bool HasBlock(const TgdbData& Data) noexcept {
  // A BLOB counts as having a block whatever its BlobOffset. A polygon kind needs an offset of 0
  // or more.
  return Data.ItemKind == gitBLOB || (IsPolygonKind(Data.ItemKind) && Data.BlobOffset >= 0);
}

int64_t BlockBytes(const TgdbData& Data) noexcept {
  if (!HasBlock(Data)) return 0;
  // A BLOB with Size 500 needs kMetaSize + 500 bytes. A polygon with 100 points needs 800 bytes;
  // the count is widened to 64 bits before multiplying so it cannot overflow. -1 flags a negative
  // count.
  if (Data.ItemKind == gitBLOB) return Data.Size < 0 ? -1 : geodb_detail::kMetaSize + Data.Size;
  return Data.NumPoints < 0 ? -1 : static_cast<int64_t>(Data.NumPoints) * 8;
}

namespace {
std::vector<uint32_t> GatherKeys(const std::vector<TgdbData>& Entries, int K) {
  std::vector<uint32_t> keys(Entries.size());
  // Keys are gathered once, so the check looks them up in a compact array rather than in the entry
  // records.
  for (std::size_t i = 0; i < Entries.size(); ++i) keys[i] = TIndexCheck::KeyBits(Entries[i], K);
  return keys;
}
}  // namespace

TIndexCheck::TIndexCheck(const std::vector<TgdbData>& Entries, int K, std::size_t NumRecords)
    : TIndexCheck(GatherKeys(Entries, K), NumRecords) {}

TIndexCheck::TIndexCheck(std::vector<uint32_t> EntryKeys, std::size_t NumRecords)
    : FKeys(std::move(EntryKeys)), FSeen((FKeys.size() + 63) / 64) {
  // A length mismatch is recorded at once. Every later Feed then returns false without looking at
  // a record.
  if (NumRecords != FKeys.size()) {
    FProblem =
        std::to_string(NumRecords) + " records for " + std::to_string(FKeys.size()) + " entries";
  }
}

namespace {
uint32_t RecordKeyBits(const TIxItemIDRec& R) { return static_cast<uint32_t>(R.ItemID); }
// A coordinate key is compared as its bit pattern, so a NaN key equals its entry's NaN and not
// some other value.
uint32_t RecordKeyBits(const TIxLLRec& R) { return std::bit_cast<uint32_t>(R.LLValue); }
}  // namespace

bool TIndexCheck::Feed(const TIxItemIDRec* Records, std::size_t Count) {
  return FeedRecords(Records, Count);
}

bool TIndexCheck::Feed(const TIxLLRec* Records, std::size_t Count) {
  return FeedRecords(Records, Count);
}

template <class Rec>
bool TIndexCheck::FeedRecords(const Rec* Records, std::size_t Count) {
  if (!FProblem.empty()) return false;
  // The state lives in locals for the loop (stores through the bit set would
  // otherwise make the compiler reload the members).
  const std::size_t n = FKeys.size();
  const uint32_t* keys = FKeys.data();
  uint64_t* seen = FSeen.data();
  // FPrevious and FDone carry over between calls, so the order check spans records fed in several
  // batches.
  double previous = FPrevious;
  std::size_t i = 0;
  enum class TFault { None, Outside, Twice, Key, Order } fault = TFault::None;
  // A coordinate index is in key order, not in entry order, so the entries'
  // keys are hit at random: fetch those of the records some steps ahead.
  constexpr std::size_t kAhead = 64;
  for (; i < Count; ++i) {
#if defined(__GNUC__) || defined(__clang__)
    if (i + kAhead < Count) {
      const auto ahead = static_cast<uint32_t>(Records[i + kAhead].index);
      // The index is checked before prefetching, so a position outside the table is never used to
      // form an address.
      if (ahead < n) __builtin_prefetch(keys + ahead);
    }
#endif
    const Rec& r = Records[i];
    const auto pos = static_cast<uint32_t>(r.index);  // a negative one is out of range too
    if (pos >= n) {
      fault = TFault::Outside;
      break;
    }
    // Example: position 70 is bit 6 of word 1.
    const uint64_t bit = uint64_t{1} << (pos % 64);
    if (seen[pos / 64] & bit) {
      fault = TFault::Twice;
      break;
    }
    seen[pos / 64] |= bit;
    // A coordinate compares bit for bit, so that a NaN key matches its entry.
    const double key = geodb_detail::KeyOf(r);
    if (RecordKeyBits(r) != keys[pos]) {
      fault = TFault::Key;
      break;
    }
    // The very first record overall has nothing before it. Any comparison with NaN is false, so a
    // NaN key never fails the order check, and neither does the key after it.
    if (FDone + i > 0 && key < previous) {
      fault = TFault::Order;
      break;
    }
    previous = key;
  }
  // On a break, i is the failing record's place in this batch and Records[i] is valid. Without a
  // break, i equals Count.
  FPrevious = previous;
  FDone += i;
  if (fault == TFault::None) return true;
  const int32_t p = Records[i].index;
  const std::string entry = std::to_string(int64_t{p} + 1);
  std::string text;
  switch (fault) {
    case TFault::Outside:
      text = "position " + std::to_string(p) + " outside the entry table";
      break;
    case TFault::Twice:
      text = "entry " + entry + " indexed twice";
      break;
    case TFault::Key:
      text = "key differs from entry " + entry;
      break;
    default:
      text = "keys out of order";
      break;
  }
  // FDone + 1 is the failing record's 1-based number across all batches. FDone is then advanced
  // past it.
  FProblem = "record " + std::to_string(FDone + 1) + ": " + text;
  ++FDone;
  return false;
}

TgdbSystemData ReadSystemInformation(const String& FileName) {
  // Whatever extension FileName has, the data file's extension replaces it.
  const String name = StripExtension(FileName) + geodb_detail::kDataExt;
  TFileStream f(name, fmOpenRead);
  // A file too short to hold the system data is rejected before any read.
  if (f.Size() < geodb_detail::kSystemDataSize) {
    throw EInOutError(u"Data file \"" + name + u"\" is shorter than 260 bytes", EIO, name);
  }
  TgdbSystemData sd;
  f.ReadBuffer(&sd, geodb_detail::kSystemDataSize);
  return sd;
}

}  // namespace zyl
