// TGeoDB: the five sorted indexes: record access, halving searches, name
// search, maintenance on entry changes, rebuilding and validation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "geodb/zyl_geodb.h"
#include "geodb/zyl_geodb_detail.h"

namespace zyl {

using namespace geodb_detail;

namespace {

// Clamps a 1-based position into the table; -1 for an empty table.
int32_t Slot(int32_t Ix, std::size_t Count) {
  if (Count == 0) return -1;
  return std::clamp<int32_t>(Ix, 1, static_cast<int32_t>(Count)) - 1;
}

template <class Index>
auto IndexRecord(const Index& Ix, int32_t Pos) {
  using Rec = std::decay_t<decltype(Ix[0])>;
  const int32_t s = Slot(Pos, Ix.size());
  if (s < 0) return Rec{};
  Rec r = Ix[static_cast<std::size_t>(s)];
  ++r.index;
  return r;
}

// The halving search, sped up: in a sorted index (no NaN keys) the halving
// ends at the lower bound of the key unless the key occurs more than once,
// and the lower bound is found with two binary searches over contiguous
// memory. Equal keys fall back to the halving, which decides among them.
template <class Index, class Key>
int32_t Search(const Index& Ix, Key K, bool Sorted) {
  if (Sorted) {
    const std::size_t lb = Ix.PartitionPoint([K](const auto& R) { return KeyOf(R) < K; });
    if (lb + 1 >= Ix.size() || !(KeyOf(Ix[lb + 1]) == K)) return static_cast<int32_t>(lb);
  }
  return HalvingSearch(Ix, static_cast<int32_t>(Ix.size()) - 1, K);
}

template <class Index, class Key>
int32_t Closest(const Index& Ix, Key K, bool Sorted) {
  return Search(Ix, K, Sorted) + 1;
}

template <class Index, class Rec>
void SortInto(Index& Ix, const Rec& R, bool Sorted) {
  Ix.Insert(static_cast<std::size_t>(Search(Ix, KeyOf(R), Sorted)), R);
}

// Slot of the record that points to Pos and has key K: found through the
// range of equal keys, by a full scan when the index is not in order there.
template <class Index, class Key>
int64_t FindSlot(const Index& Ix, Key K, int32_t Pos) {
  std::size_t lo = 0, hi = Ix.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (KeyOf(Ix[mid]) < K) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  for (std::size_t i = lo; i < Ix.size() && !(K < KeyOf(Ix[i])); ++i) {
    if (Ix[i].index == Pos) return static_cast<int64_t>(i);
  }
  for (std::size_t i = 0; i < Ix.size(); ++i) {
    if (Ix[i].index == Pos) return static_cast<int64_t>(i);
  }
  return -1;
}

}  // namespace

TgdbData TGeoDB::Data(int32_t ix) const {
  const int32_t s = Slot(ix, FSumData.size());
  if (s < 0) {
    TgdbData d;
    ClearGdbData(d);
    d.Date = 0;
    return d;
  }
  return FSumData[static_cast<std::size_t>(s)];
}

TIxItemIDRec TGeoDB::IxItemID(int32_t ix) const { return IndexRecord(FIx0ItemId, ix); }
TIxLLRec TGeoDB::IxLatLow(int32_t ix) const { return IndexRecord(FIx1LatLo, ix); }
TIxLLRec TGeoDB::IxLatHigh(int32_t ix) const { return IndexRecord(FIx2LatHi, ix); }
TIxLLRec TGeoDB::IxLongLow(int32_t ix) const { return IndexRecord(FIx3LongLo, ix); }
TIxLLRec TGeoDB::IxLongHigh(int32_t ix) const { return IndexRecord(FIx4LongHi, ix); }

// The identifier index is always sorted; a coordinate index is unless it
// holds NaN keys, which compare with nothing.
int32_t TGeoDB::GetClosestItemIDIx(int32_t ItemID) const {
  return Closest(FIx0ItemId, ItemID, true);
}
int32_t TGeoDB::GetClosestLatLowIx(double Latit) const {
  return Closest(FIx1LatLo, Latit, FNanEntries == 0);
}
int32_t TGeoDB::GetClosestLatHighIx(double Latit) const {
  return Closest(FIx2LatHi, Latit, FNanEntries == 0);
}
int32_t TGeoDB::GetClosestLongLowIx(double Longit) const {
  return Closest(FIx3LongLo, Longit, FNanEntries == 0);
}
int32_t TGeoDB::GetClosestLongHighIx(double Longit) const {
  return Closest(FIx4LongHi, Longit, FNanEntries == 0);
}

int32_t TGeoDB::SearchForItemID(int32_t ItemID) const {
  const int32_t pos = Search(FIx0ItemId, ItemID, true);
  if (static_cast<std::size_t>(pos) < FIx0ItemId.size() &&
      FIx0ItemId[static_cast<std::size_t>(pos)].ItemID == ItemID) {
    return FIx0ItemId[static_cast<std::size_t>(pos)].index + 1;
  }
  return 0;
}

int32_t TGeoDB::SearchData(const TgdbName& Name, TgdbItem ItemType, int32_t StartSearchAt,
                           uint8_t ClassNumber) const {
  const std::string_view wanted = Name.Bytes();
  for (int32_t i = std::max<int32_t>(StartSearchAt, 1); i <= FNumSumItems; ++i) {
    const TgdbData& d = FSumData[static_cast<std::size_t>(i) - 1];
    if (ItemType != gitUndefined && d.ItemKind != ItemType) continue;
    if (ClassNumber != 0 && d.ClassFlag != ClassNumber) continue;
    if (d.Name.Bytes() == wanted) return i;
  }
  return 0;
}

int32_t TGeoDB::SearchData(const TgdbName& Name) const {
  return SearchData(Name, gitUndefined, 1, 0);
}

std::vector<int32_t> TGeoDB::EntriesInBox(double LatLow, double LatHigh, double LongLow,
                                          double LongHigh) const {
  std::vector<int32_t> result;
  if (!(LatLow <= LatHigh && LongLow <= LongHigh)) return result;
  auto meets = [&](const TgdbData& d) {
    return d.LatLow <= LatHigh && d.LatHigh >= LatLow && d.LongLow <= LongHigh &&
           d.LongHigh >= LongLow;
  };
  if (FNanEntries > 0) {
    // NaN keys leave the indexes unordered: no range can be cut out of them.
    for (std::size_t i = 0; i < FSumData.size(); ++i) {
      if (meets(FSumData[i])) result.push_back(static_cast<int32_t>(i) + 1);
    }
    return result;
  }
  // An entry that meets the box has its southern edge within the box's
  // latitudes widened by the tallest entry, and likewise for the western edge:
  // two ranges of the low-side indexes, of which the shorter is walked.
  struct Range {
    const TLLIndex* ix;
    std::size_t begin, end;
  };
  auto range = [](const TLLIndex& Ix, double From, double To) {
    const std::size_t end = Ix.PartitionPoint([To](const TIxLLRec& r) { return r.LLValue <= To; });
    const std::size_t begin =
        Ix.PartitionPoint([From](const TIxLLRec& r) { return r.LLValue < From; });
    return Range{&Ix, std::min(begin, end), end};
  };
  // Rounded outward (as the extents are): a window that rounds inward misses
  // an entry that just touches the box.
  const Range lat = range(FIx1LatLo, std::nextafter(LatLow - FMaxLatExtent, -HUGE_VAL), LatHigh);
  const Range lon =
      range(FIx3LongLo, std::nextafter(LongLow - FMaxLongExtent, -HUGE_VAL), LongHigh);
  const Range& best = lon.end - lon.begin < lat.end - lat.begin ? lon : lat;
  best.ix->ForEachInRange(best.begin, best.end, [&](const TIxLLRec& r) {
    if (meets(FSumData[static_cast<std::size_t>(r.index)])) result.push_back(r.index + 1);
  });
  std::sort(result.begin(), result.end());
  return result;
}

void TGeoDB::SortIxItemIDInto(TIdIndex& Ix, const TIxItemIDRec& Rec) { SortInto(Ix, Rec, true); }
void TGeoDB::SortIxInto(TLLIndex& Ix, const TIxLLRec& Rec, bool Sorted) {
  SortInto(Ix, Rec, Sorted);
}

void TGeoDB::GrowExtents(const TgdbData& Rec) {
  // Only ever grows between rebuilds: a stale larger extent widens the search
  // of EntriesInBox but never misses an entry. The difference of two floats
  // can be inexact in double (80 - -2e-9): rounded up, it never falls short.
  const double lat = std::nextafter(double(Rec.LatHigh) - double(Rec.LatLow), HUGE_VAL);
  const double lon = std::nextafter(double(Rec.LongHigh) - double(Rec.LongLow), HUGE_VAL);
  if (lat > FMaxLatExtent) FMaxLatExtent = lat;
  if (lon > FMaxLongExtent) FMaxLongExtent = lon;
}

void TGeoDB::InsertIntoIndex(int32_t Entry, const TgdbData& Rec) {
  GrowExtents(Rec);
  const int32_t pos = Entry - 1;
  const bool sorted = FNanEntries == 0;
  SortIxItemIDInto(FIx0ItemId, TIxItemIDRec{Rec.ItemId, pos});
  SortIxInto(FIx1LatLo, TIxLLRec{Rec.LatLow, pos}, sorted);
  SortIxInto(FIx2LatHi, TIxLLRec{Rec.LatHigh, pos}, sorted);
  SortIxInto(FIx3LongLo, TIxLLRec{Rec.LongLow, pos}, sorted);
  SortIxInto(FIx4LongHi, TIxLLRec{Rec.LongHigh, pos}, sorted);
  if (HasNanKey(Rec)) ++FNanEntries;
}

void TGeoDB::RemoveIndexEntries(int32_t Entry) {
  // The entry still holds the record the indexes know, so each record is
  // found through its key.
  const int32_t pos = Entry - 1;
  const TgdbData& d = FSumData[static_cast<std::size_t>(pos)];
  auto erase = [pos](auto& Ix, auto Key) {
    const int64_t slot = FindSlot(Ix, Key, pos);
    if (slot >= 0) Ix.Erase(static_cast<std::size_t>(slot));
  };
  erase(FIx0ItemId, d.ItemId);
  erase(FIx1LatLo, double(d.LatLow));
  erase(FIx2LatHi, double(d.LatHigh));
  erase(FIx3LongLo, double(d.LongLow));
  erase(FIx4LongHi, double(d.LongHigh));
  if (HasNanKey(d)) --FNanEntries;
}

void TGeoDB::RenumberIndexEntries(int32_t From, int32_t To) {
  const TgdbData& d = FSumData[static_cast<std::size_t>(From) - 1];
  auto renumber = [From, To](auto& Ix, auto Key) {
    const int64_t slot = FindSlot(Ix, Key, From - 1);
    if (slot >= 0) Ix[static_cast<std::size_t>(slot)].index = To - 1;
  };
  renumber(FIx0ItemId, d.ItemId);
  renumber(FIx1LatLo, double(d.LatLow));
  renumber(FIx2LatHi, double(d.LatHigh));
  renumber(FIx3LongLo, double(d.LongLow));
  renumber(FIx4LongHi, double(d.LongHigh));
}

void TGeoDB::ResetScan() {
  FMaxLatExtent = FMaxLongExtent = 0;
  FNanEntries = 0;
}

void TGeoDB::ScanEntries(const TgdbData* Records, std::size_t Count) {
  for (std::size_t i = 0; i < Count; ++i) {
    GrowExtents(Records[i]);
    if (HasNanKey(Records[i])) ++FNanEntries;
  }
}

void TGeoDB::BuildIndexes() {
  const std::size_t n = FSumData.size();
  ResetScan();
  ScanEntries(FSumData.data(), n);
  std::vector<TIxItemIDRec> ids(n);
  for (std::size_t i = 0; i < n; ++i) {
    ids[i] = TIxItemIDRec{FSumData[i].ItemId, static_cast<int32_t>(i)};
  }
  std::sort(ids.begin(), ids.end(), [](const TIxItemIDRec& a, const TIxItemIDRec& b) {
    return a.ItemID != b.ItemID ? a.ItemID < b.ItemID : a.index < b.index;
  });
  FIx0ItemId.Assign(ids);
  TLLIndex* ll[4] = {&FIx1LatLo, &FIx2LatHi, &FIx3LongLo, &FIx4LongHi};
  std::vector<TIxLLRec> recs(n);
  for (int k = 1; k <= 4; ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      recs[i] = TIxLLRec{CoordinateKey(FSumData[i], k), static_cast<int32_t>(i)};
    }
    std::sort(recs.begin(), recs.end(), [](const TIxLLRec& a, const TIxLLRec& b) {
      if (CoordLess(a.LLValue, b.LLValue)) return true;
      if (CoordLess(b.LLValue, a.LLValue)) return false;
      return a.index < b.index;
    });
    ll[k - 1]->Assign(recs);
  }
}

void TGeoDB::RecalcIndexes() {
  BuildIndexes();
  if (!FLazyWrite) SaveIndexesLocked(u"RecalcIndexes");
}

bool TGeoDB::LoadIndexes(std::vector<uint32_t> (&Keys)[5]) {
  auto load = [this](auto& Ix, const String& Name, std::vector<uint32_t>& EntryKeys) {
    using Rec = std::decay_t<decltype(Ix[0])>;
    Ix.clear();
    TFileStream f(Name, fmOpenRead);
    const std::size_t count = RecordCount<Rec>(f);
    TIndexCheck check(std::move(EntryKeys), count);
    if (!check.Ok()) return false;
    // Each chunk is checked while it is in the cache; a bad record stops
    // the reading, since the index is rebuilt anyway.
    ReadRecordChunks<Rec>(f, count, [&](const Rec* Records, std::size_t N) {
      if (!check.Feed(Records, N)) return false;
      Ix.Append(Records, N);
      return true;
    });
    return check.Ok();
  };
  return load(FIx0ItemId, FNameIX[0], Keys[0]) && load(FIx1LatLo, FNameIX[1], Keys[1]) &&
         load(FIx2LatHi, FNameIX[2], Keys[2]) && load(FIx3LongLo, FNameIX[3], Keys[3]) &&
         load(FIx4LongHi, FNameIX[4], Keys[4]);
}

}  // namespace zyl
