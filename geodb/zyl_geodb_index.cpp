// TGeoDB: the five sorted indexes: record access, halving searches, name
// search, maintenance on entry changes, rebuilding and validation.
#include <algorithm>
#include <cstring>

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

template <class Index, class Key>
int32_t Closest(const Index& Ix, Key K) {
  return HalvingSearch(Ix, static_cast<int32_t>(Ix.size()) - 1, K) + 1;
}

template <class Index, class Rec>
void SortInto(Index& Ix, const Rec& R) {
  Ix.Insert(static_cast<std::size_t>(HalvingSearch(Ix, static_cast<int32_t>(Ix.size()) - 1, KeyOf(R))), R);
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

float Field(const TgdbData& D, int K) {
  switch (K) {
    case 1: return D.LatLow;
    case 2: return D.LatHigh;
    case 3: return D.LongLow;
    default: return D.LongHigh;
  }
}

// True when Ix has one record per entry, each position once, keys equal to
// the entries' fields and ascending.
template <class Index, class KeyFn>
bool ValidIndex(const Index& Ix, std::size_t N, std::vector<uint8_t>& Seen, KeyFn SameKey) {
  if (Ix.size() != N) return false;
  std::fill(Seen.begin(), Seen.end(), 0);
  bool ok = true;
  bool first = true;
  double previous = 0;
  Ix.ForEachBlock([&](const auto* Records, std::size_t Count) {
    for (std::size_t i = 0; ok && i < Count; ++i) {
      const int32_t p = Records[i].index;
      if (p < 0 || static_cast<std::size_t>(p) >= N || Seen[static_cast<std::size_t>(p)] ||
          !SameKey(Records[i]) || (!first && double(KeyOf(Records[i])) < previous)) {
        ok = false;
        return;
      }
      Seen[static_cast<std::size_t>(p)] = 1;
      previous = double(KeyOf(Records[i]));
      first = false;
    }
  });
  return ok;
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

int32_t TGeoDB::GetClosestItemIDIx(int32_t ItemID) const { return Closest(FIx0ItemId, ItemID); }
int32_t TGeoDB::GetClosestLatLowIx(double Latit) const { return Closest(FIx1LatLo, Latit); }
int32_t TGeoDB::GetClosestLatHighIx(double Latit) const { return Closest(FIx2LatHi, Latit); }
int32_t TGeoDB::GetClosestLongLowIx(double Longit) const { return Closest(FIx3LongLo, Longit); }
int32_t TGeoDB::GetClosestLongHighIx(double Longit) const { return Closest(FIx4LongHi, Longit); }

int32_t TGeoDB::SearchForItemID(int32_t ItemID) const {
  const int32_t pos = HalvingSearch(FIx0ItemId, static_cast<int32_t>(FIx0ItemId.size()) - 1, ItemID);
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

int32_t TGeoDB::SearchData(const TgdbName& Name) const { return SearchData(Name, gitUndefined, 1, 0); }

std::vector<int32_t> TGeoDB::EntriesInBox(double LatLow, double LatHigh, double LongLow,
                                          double LongHigh) const {
  std::vector<int32_t> result;
  if (!(LatLow <= LatHigh && LongLow <= LongHigh)) return result;
  // Number of leading records whose key satisfies Below (the index is sorted).
  auto count = [](const TLLIndex& ix, auto Below) {
    std::size_t lo = 0, hi = ix.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (Below(ix[mid].LLValue)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  };
  // Candidates of each index: a prefix of the low-side indexes (key <= the
  // box's high edge), a suffix of the high-side ones (key >= its low edge).
  // An entry that meets the box has its southern edge within the box's
  // latitudes widened by the tallest entry, and likewise for the western edge:
  // two ranges of the low-side indexes, of which the shorter is walked.
  struct Range {
    const TLLIndex* ix;
    std::size_t begin, end;
  } ranges[2] = {
      {&FIx1LatLo, count(FIx1LatLo, [&](float k) { return k < LatLow - FMaxLatExtent; }),
       count(FIx1LatLo, [&](float k) { return k <= LatHigh; })},
      {&FIx3LongLo, count(FIx3LongLo, [&](float k) { return k < LongLow - FMaxLongExtent; }),
       count(FIx3LongLo, [&](float k) { return k <= LongHigh; })}};
  const Range* best = ranges[1].end - std::min(ranges[1].begin, ranges[1].end) <
                              ranges[0].end - std::min(ranges[0].begin, ranges[0].end)
                          ? &ranges[1]
                          : &ranges[0];
  for (std::size_t i = std::min(best->begin, best->end); i < best->end; ++i) {
    const int32_t pos = (*best->ix)[i].index;
    const TgdbData& d = FSumData[static_cast<std::size_t>(pos)];
    if (d.LatLow <= LatHigh && d.LatHigh >= LatLow && d.LongLow <= LongHigh &&
        d.LongHigh >= LongLow) {
      result.push_back(pos + 1);
    }
  }
  std::sort(result.begin(), result.end());
  return result;
}

void TGeoDB::SortIxItemIDInto(TIdIndex& Ix, const TIxItemIDRec& Rec) { SortInto(Ix, Rec); }
void TGeoDB::SortIxInto(TLLIndex& Ix, const TIxLLRec& Rec) { SortInto(Ix, Rec); }

void TGeoDB::GrowExtents(const TgdbData& Rec) {
  // Only ever grows between rebuilds: a stale larger extent widens the search
  // of EntriesInBox but never misses an entry.
  const double lat = double(Rec.LatHigh) - double(Rec.LatLow);
  const double lon = double(Rec.LongHigh) - double(Rec.LongLow);
  if (lat > FMaxLatExtent) FMaxLatExtent = lat;
  if (lon > FMaxLongExtent) FMaxLongExtent = lon;
}

void TGeoDB::InsertIntoIndex(int32_t Entry, const TgdbData& Rec) {
  GrowExtents(Rec);
  const int32_t pos = Entry - 1;
  SortIxItemIDInto(FIx0ItemId, TIxItemIDRec{Rec.ItemId, pos});
  SortIxInto(FIx1LatLo, TIxLLRec{Rec.LatLow, pos});
  SortIxInto(FIx2LatHi, TIxLLRec{Rec.LatHigh, pos});
  SortIxInto(FIx3LongLo, TIxLLRec{Rec.LongLow, pos});
  SortIxInto(FIx4LongHi, TIxLLRec{Rec.LongHigh, pos});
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

void TGeoDB::BuildIndexes() {
  const std::size_t n = FSumData.size();
  FMaxLatExtent = FMaxLongExtent = 0;
  for (const TgdbData& d : FSumData) GrowExtents(d);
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
      recs[i] = TIxLLRec{Field(FSumData[i], k), static_cast<int32_t>(i)};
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
  SaveIndexesUnlessLazy();
}

bool TGeoDB::IndexesValid() {
  FMaxLatExtent = FMaxLongExtent = 0;
  for (const TgdbData& d : FSumData) GrowExtents(d);
  const std::size_t n = FSumData.size();
  std::vector<uint8_t> seen(n);
  if (!ValidIndex(FIx0ItemId, n, seen, [&](const TIxItemIDRec& r) {
        return r.ItemID == FSumData[static_cast<std::size_t>(r.index)].ItemId;
      })) {
    return false;
  }
  const TLLIndex* ll[4] = {&FIx1LatLo, &FIx2LatHi, &FIx3LongLo, &FIx4LongHi};
  for (int k = 1; k <= 4; ++k) {
    if (!ValidIndex(*ll[k - 1], n, seen, [&](const TIxLLRec& r) {
          return SameBits(r.LLValue, Field(FSumData[static_cast<std::size_t>(r.index)], k));
        })) {
      return false;
    }
  }
  return true;
}

}  // namespace zyl
