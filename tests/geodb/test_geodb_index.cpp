// The five indexes: halving searches, record access, maintenance, the exact
// bytes of the index files, rebuilding, and stale or damaged index files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "geodb/zyl_geodb.h"
#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {
namespace {

using IndexTest = GeoDBTest;

TEST_F(IndexTest, EmptyDatabaseSearches) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("e"));
  EXPECT_EQ(db.GetClosestItemIDIx(5), 1);
  EXPECT_EQ(db.GetClosestLatLowIx(1), 1);
  EXPECT_EQ(db.GetClosestLatHighIx(1), 1);
  EXPECT_EQ(db.GetClosestLongLowIx(1), 1);
  EXPECT_EQ(db.GetClosestLongHighIx(1), 1);
  EXPECT_EQ(db.SearchForItemID(1), 0);
  EXPECT_EQ(db.IxItemID(1).index, 0);
  EXPECT_EQ(db.IxLatLow(5).index, 0);
  EXPECT_EQ(db.Data(1).ItemId, 0);
  EXPECT_EQ(db.Data(1).BlobOffset, -1);
}

TEST_F(IndexTest, ClosestPositionsFollowTheHalving) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("h"));
  // Southern latitudes 10, 20, 20, 30; identifiers 1 .. 4.
  for (float lat : {20.f, 10.f, 30.f, 20.f}) db.AddTown(u"t", 0, 0, {lat, 0}, 0, 0, 0);
  struct Case {
    double key;
    int32_t want;
  } lat_cases[] = {{20, 2}, {25, 4}, {5, 1}, {10, 1}, {30, 4}, {31, 5}};
  for (const Case& c : lat_cases) EXPECT_EQ(db.GetClosestLatLowIx(c.key), c.want) << c.key;
  struct IdCase {
    int32_t id, closest, found;
  } id_cases[] = {{2, 2, 2}, {0, 1, 0}, {7, 5, 0}, {4, 4, 4}, {-3, 1, 0}};
  for (const IdCase& c : id_cases) {
    EXPECT_EQ(db.GetClosestItemIDIx(c.id), c.closest) << c.id;
    EXPECT_EQ(db.SearchForItemID(c.id), c.found) << c.id;
  }
}

TEST_F(IndexTest, ThirtyTwoBitKeysWidenBeforeComparison) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("w"));
  db.AddTown(u"t", 0, 0, {10.1f, 0}, 0, 0, 0);
  EXPECT_EQ(double(10.1f), 10.100000381469727);
  EXPECT_EQ(db.GetClosestLatLowIx(10.1), 1);
  EXPECT_EQ(db.GetClosestLatLowIx(10.100000381469727), 1);
  EXPECT_EQ(db.GetClosestLatLowIx(10.2), 2);
}

TEST_F(IndexTest, RecordAccessClampsAndReturnsEntryNumbers) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("c"));
  db.AddTown(u"a", 0, 0, {30, -5}, 0, 0, 0);
  db.AddTown(u"b", 0, 0, {10, 5}, 0, 0, 0);
  const TIxItemIDRec first = db.IxItemID(1);
  EXPECT_EQ(first.ItemID, 1);
  EXPECT_EQ(first.index, 1);  // entry number; the file holds 0
  EXPECT_EQ(db.IxItemID(0).ItemID, first.ItemID);
  EXPECT_EQ(db.IxItemID(-100).ItemID, first.ItemID);
  EXPECT_EQ(db.IxItemID(3).ItemID, 2);
  EXPECT_EQ(db.IxLatLow(1).LLValue, 10.f);
  EXPECT_EQ(db.IxLatLow(1).index, 2);
  EXPECT_EQ(db.IxLongHigh(99).LLValue, 5.f);
  EXPECT_EQ(db.Data(0).Name.ToString(), u"a");
  EXPECT_EQ(db.Data(3).Name.ToString(), u"b");
}

TEST_F(IndexTest, IndexFilesHoldKeysAndZeroBasedPositions) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("f"));
  db.AddTown(u"a", 0, 0, {30, -5}, 0, 0, 0);
  db.AddTown(u"b", 0, 0, {10, 5}, 0, 0, 0);
  const auto ix0 = Records<TIxItemIDRec>("f.zylgi0");
  ASSERT_EQ(ix0.size(), 2u);
  EXPECT_EQ(ix0[0].ItemID, 1);
  EXPECT_EQ(ix0[0].index, 0);
  EXPECT_EQ(ix0[1].index, 1);
  const std::vector<uint8_t> lat = Bytes("f.zylgi1");
  // 10.0f = 0x41200000 little-endian, then position 1; 30.0f = 0x41F00000, position 0.
  EXPECT_EQ(lat,
            (std::vector<uint8_t>{0, 0, 0x20, 0x41, 1, 0, 0, 0, 0, 0, 0xF0, 0x41, 0, 0, 0, 0}));
}

TEST_F(IndexTest, EqualKeysStaySortedAndAppearOnce) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("eq"));
  db.SetLazyWrite(true);
  for (int i = 0; i < 40; ++i) db.AddTown(u"t", 0, 0, {float(i % 3), float(i % 7)}, 0, 0, 0);
  db.DeleteData(5);
  db.ReplaceTown(7, u"r", 0, 0, {1, 1}, 0, 0, 0);
  EXPECT_TRUE(IndexesConsistent(db));
  int ones = 0;
  for (int32_t i = 1; i <= db.NumEntries(); ++i) ones += db.IxLatLow(i).index == 7;
  EXPECT_EQ(ones, 1);
}

TEST_F(IndexTest, SearchDataFilters) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("s"));
  db.AddTown(u"Linz", 0, 0, {48, 14}, 0, 1, 0);                       // 1
  db.AddRiver(u"Linz", Points({{1, 1}}), 0, 0, 0, 0, 0, 0, 0, 2, 0);  // 2
  db.AddTown(u"Linz", 0, 0, {48, 14}, 0, 2, 0);                       // 3
  db.AddTown(u"linz", 0, 0, {48, 14}, 0, 2, 0);                       // 4
  struct Case {
    const char16_t* name;
    TgdbItem kind;
    int32_t start;
    uint8_t cls;
    int32_t want;
  } cases[] = {
      {u"Linz", gitUndefined, 1, 0, 1}, {u"Linz", gitRiver, 1, 0, 2},
      {u"Linz", gitTown, 2, 0, 3},      {u"Linz", gitTown, 0, 2, 3},
      {u"linz", gitTown, 1, 0, 4},      {u"Linz", gitTown, 4, 0, 0},
      {u"Wels", gitUndefined, 1, 0, 0}, {u"Lin", gitUndefined, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.SearchData(c.name, c.kind, c.start, c.cls), c.want) << StringToUtf8(c.name);
  }
  EXPECT_EQ(db.SearchData(u"linz"), 4);
}

TEST_F(IndexTest, RecalcIndexesRebuildsSortedIndexesAndWritesThem) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("r"));
  for (int i = 0; i < 20; ++i) db.AddTown(u"t", 0, 0, {float((i * 7) % 11), float(-i)}, 0, 0, 0);
  const std::vector<uint8_t> before = Bytes("r.zylgi1");
  WriteBytes("r.zylgi1", {});
  db.RecalcIndexes();
  EXPECT_TRUE(IndexesConsistent(db));
  EXPECT_TRUE(IndexFilesConsistent(Native("r")));
  EXPECT_EQ(Size("r.zylgi1"), 160);
  // Equal keys stand in entry order after rebuilding.
  for (int32_t i = 2; i <= db.NumEntries(); ++i) {
    if (db.IxLatLow(i).LLValue == db.IxLatLow(i - 1).LLValue) {
      EXPECT_LT(db.IxLatLow(i - 1).index, db.IxLatLow(i).index);
    }
  }
}

// Index files that do not match the entry file are rebuilt at opening.
TEST_F(IndexTest, StaleOrDamagedIndexFilesAreRebuilt) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"too short", [](auto& b) { b.resize(b.size() - 8); }},
      {"empty", [](auto& b) { b.clear(); }},
      {"extra record", [](auto& b) { b.insert(b.end(), 8, 0); }},
      {"position out of range",
       [](auto& b) {
         b[4] = 0xFF;
         b[7] = 0x7F;
       }},
      {"negative position", [](auto& b) { b[7] = 0xFF; }},
      {"position twice", [](auto& b) { std::copy(b.begin() + 4, b.begin() + 8, b.begin() + 12); }},
      {"unsorted", [](auto& b) { std::swap_ranges(b.begin(), b.begin() + 8, b.begin() + 8); }},
      {"key differs", [](auto& b) { b[0] ^= 1; }},
      {"torn record", [](auto& b) { b.resize(b.size() - 3); }},
  };
  for (int file = 0; file < 5; ++file) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " in index " + std::to_string(file));
      std::filesystem::remove_all(dir_);
      std::filesystem::create_directories(dir_);
      {
        TGeoDB db(nullptr);
        db.SetSyncWrites(false);
        db.SetDBName(Path("d"));
        for (int i = 0; i < 6; ++i) db.AddTown(u"t", 0, 0, {float(i), float(10 - i)}, 0, 0, 0);
      }
      const std::string name = "d.zylgi" + std::to_string(file);
      std::vector<uint8_t> b = Bytes(name);
      c.damage(b);
      WriteBytes(name, b);
      TGeoDB db(nullptr);
      db.SetDBName(Path("d"));
      EXPECT_TRUE(IndexesConsistent(db));
      EXPECT_TRUE(IndexFilesConsistent(Native("d")));  // written back, LazyWrite being off
      for (int32_t id = 1; id <= 6; ++id) EXPECT_EQ(db.Data(db.SearchForItemID(id)).ItemId, id);
    }
  }
}

// Opening reads the files in pieces of some hundred kilobytes: a set large
// enough for several pieces per file must be checked across their borders,
// and a sound index kept exactly as stored (equal keys in its own order).
TEST_F(IndexTest, LargeFilesAreCheckedAcrossReadPieces) {
  constexpr int32_t kTowns = 70000;  // entry file and each index file > 256 KiB
  std::vector<TgdbData> towns(kTowns);
  for (int32_t i = 0; i < kTowns; ++i) {
    towns[i].ItemId = i + 1;
    towns[i].ItemKind = gitTown;
    towns[i].LatLow = towns[i].LatHigh = float(i % 500) / 10;  // many equal keys
    towns[i].LongLow = towns[i].LongHigh = float(i % 7001) / 100;
  }
  auto write = [&](const std::string& Leaf, const void* Data, std::size_t Bytes) {
    const auto* b = static_cast<const uint8_t*>(Data);
    WriteBytes(Leaf, std::vector<uint8_t>(b, b + Bytes));
  };
  write("big.zylgds", towns.data(), towns.size() * sizeof(TgdbData));
  { TGeoDB(nullptr).SetDBName(Path("big")); }  // builds and writes the indexes
  ASSERT_TRUE(IndexFilesConsistent(Native("big")));
  // Equal keys in descending entry order: sound, though a rebuild orders
  // them ascending.
  auto lat = Records<TIxLLRec>("big.zylgi1");
  for (std::size_t i = 0; i < lat.size();) {
    std::size_t j = i;
    while (j < lat.size() && lat[j].LLValue == lat[i].LLValue) ++j;
    std::reverse(lat.begin() + std::ptrdiff_t(i), lat.begin() + std::ptrdiff_t(j));
    i = j;
  }
  write("big.zylgi1", lat.data(), lat.size() * sizeof(TIxLLRec));
  const std::vector<uint8_t> lats = Bytes("big.zylgi1");
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("big"));
    ASSERT_EQ(db.NumEntries(), kTowns);
    for (int32_t pos : {1, 32768, 32769, 40001, kTowns}) {
      EXPECT_EQ(db.IxLatLow(pos).index, lat[std::size_t(pos) - 1].index + 1) << pos;
    }
    EXPECT_EQ(db.SearchForItemID(kTowns), kTowns);
  }
  EXPECT_EQ(Bytes("big.zylgi1"), lats);  // not rewritten

  // Damage past the first piece of a file (32768 index records, 2184 entry
  // records per piece).
  struct Case {
    const char* what;
    const char* file;
    std::size_t record;
    std::function<void(uint8_t*)> damage;
  } cases[] = {
      {"order across a border", "big.zylgi0", 32767,
       [](uint8_t* r) { std::swap_ranges(r, r + 8, r + 8); }},
      {"key in a later piece", "big.zylgi1", 50000, [](uint8_t* r) { r[0] ^= 1; }},
      {"position twice at the end", "big.zylgi3", kTowns - 1,
       [](uint8_t* r) { std::memcpy(r + 4, r - 4, 4); }},
      {"position outside", "big.zylgi4", 40000, [](uint8_t* r) { r[7] = 0x7F; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = Bytes(c.file);
    const std::vector<uint8_t> sound = b;
    c.damage(b.data() + c.record * 8);
    WriteBytes(c.file, b);
    TGeoDB db(nullptr);
    db.SetDBName(Path("big"));
    EXPECT_EQ(db.NumEntries(), kTowns);
    EXPECT_TRUE(IndexFilesConsistent(Native("big")));
    EXPECT_EQ(db.SearchForItemID(50001), 50001);
    WriteBytes(c.file, sound);
  }

  // A deletion cut short leaves the last record twice; the copy it repeats
  // lies in a later piece of the entry file.
  std::vector<uint8_t> entries = Bytes("big.zylgds");
  const auto* moved = entries.data() + std::size_t(kTowns - 9000) * sizeof(TgdbData);
  entries.insert(entries.end(), moved, moved + sizeof(TgdbData));
  WriteBytes("big.zylgds", entries);
  TGeoDB db(nullptr);
  db.SetDBName(Path("big"));
  EXPECT_EQ(db.NumEntries(), kTowns);
  EXPECT_EQ(Size("big.zylgds"), int64_t{kTowns} * int64_t{sizeof(TgdbData)});
  EXPECT_TRUE(IndexesConsistent(db));
}

TEST_F(IndexTest, RebuiltIndexWaitsForLazyWrite) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("l"));
    db.AddTown(u"t", 0, 0, {1, 1}, 0, 0, 0);
  }
  WriteBytes("l.zylgi3", {});
  TGeoDB db(nullptr);
  db.SetLazyWrite(true);
  db.SetDBName(Path("l"));
  EXPECT_TRUE(IndexesConsistent(db));
  EXPECT_EQ(Size("l.zylgi3"), 0);
  db.SetLazyWrite(false);
  EXPECT_EQ(Size("l.zylgi3"), 8);
}

// The entries whose box meets the box a..b, c..d, by testing every entry.
std::vector<int32_t> BruteForceBox(const TGeoDB& Db, double a, double b, double c, double d) {
  std::vector<int32_t> found;
  for (int32_t e = 1; e <= Db.NumEntries(); ++e) {
    const TgdbData r = Db.Data(e);
    if (a <= b && c <= d && r.LatLow <= b && r.LatHigh >= a && r.LongLow <= d && r.LongHigh >= c) {
      found.push_back(e);
    }
  }
  return found;
}

TEST_F(IndexTest, EntriesInBoxMatchesABruteForceScan) {
  TGeoDB db(nullptr);
  db.SetSyncWrites(false);
  db.SetDBName(Path("box"));
  db.SetLazyWrite(true);
  uint32_t x = 12345;
  auto next = [&] {
    x = x * 1103515245u + 12345u;
    return float((x >> 8) % 200) / 2 - 50;
  };
  for (int i = 0; i < 300; ++i) {
    if (i % 3 == 0) {
      db.AddTown(u"t", 0, 0, {next(), next()}, 0, 0, 0);
    } else {
      db.AddRoad(u"r", Points({{next(), next()}, {next(), next()}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
  }
  // The second round adds towns with NaN latitudes, which leave the
  // coordinate indexes unordered.
  for (int q = 0; q < 400; ++q) {
    if (q == 200) {
      for (int i = 0; i < 5; ++i) db.AddTown(u"nan", 0, 0, {std::nanf(""), next()}, 0, 0, 0);
    }
    double a = next(), b = next(), c = next(), d = next();
    if (q % 4 != 0) {
      if (a > b) std::swap(a, b);
      if (c > d) std::swap(c, d);
    }
    EXPECT_EQ(db.EntriesInBox(a, b, c, d), BruteForceBox(db, a, b, c, d))
        << a << " " << b << " " << c << " " << d;
  }
  // Edges count: a town exactly on the box's corner is inside.
  const int32_t e = db.AddTown(u"corner", 0, 0, {60, 70}, 0, 0, 0);
  EXPECT_EQ(db.EntriesInBox(60, 61, 69, 70), std::vector<int32_t>{e});
}

// An entry that only touches the box with the largest extent of the set: the
// search window widened by that extent is inexact in double (80 + 2e-9 needs
// more than 53 bits) and must be rounded outward, not to nearest.
TEST_F(IndexTest, EntriesInBoxFindsEntriesThatTouchTheBoxFromFarAway) {
  const struct Case {
    const char* what;
    TgdbPolygon road;
    double a, b, c, d;
  } cases[] = {
      {"latitude", Points({{-2e-9f, 0}, {80, 1}}), 80, 90, 0, 1},
      {"longitude", Points({{0, -2e-9f}, {1, 170}}), 0, 1, 170, 180},
      {"negative side", Points({{-80, 0}, {2e-9f, 1}}), -90, -80, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGeoDB db(nullptr);
    db.SetDBName(Path(c.what));
    db.AddTown(u"t", 0, 0, {40, 0.5f}, 0, 0, 0);
    const int32_t road = db.AddRoad(u"r", c.road, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(BruteForceBox(db, c.a, c.b, c.c, c.d), std::vector<int32_t>{road});
    EXPECT_EQ(db.EntriesInBox(c.a, c.b, c.c, c.d), std::vector<int32_t>{road});
  }
}

TEST_F(IndexTest, NanKeysNeitherCrashNorRebuildForever) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("n"));
  const float nan = std::nanf("");
  db.AddTown(u"a", 0, 0, {nan, 1}, 0, 0, 0);
  db.AddTown(u"b", 0, 0, {2, nan}, 0, 0, 0);
  db.AddTown(u"c", 0, 0, {1, 3}, 0, 0, 0);
  db.RecalcIndexes();
  const std::vector<uint8_t> rebuilt = Bytes("n.zylgi1");
  db.SetDBName(Path("n"));
  EXPECT_EQ(db.NumEntries(), 3);
  EXPECT_EQ(Bytes("n.zylgi1"), rebuilt);
  EXPECT_EQ(db.SearchForItemID(3), 3);
  // Southern latitudes 1, 2, NaN (NaN sorts last): the halving still gives
  // the exact positions around the ordered keys.
  EXPECT_EQ(db.GetClosestLatLowIx(1.5), 2);
  EXPECT_EQ(db.GetClosestLatLowIx(0.5), 1);
  EXPECT_EQ(db.GetClosestLatLowIx(2.5), 3);
}

// The shared index check names the first problem of an index, fed whole or
// in pieces (the in-memory index is fed block by block).
TEST(IndexCheck, NamesTheFirstProblem) {
  std::vector<TgdbData> entries(3);
  const float lat[3] = {20, 10, std::nanf("")};
  for (int i = 0; i < 3; ++i) {
    entries[i].ItemId = i + 1;
    entries[i].LatLow = lat[i];
  }
  const std::vector<TIxLLRec> good = {{10, 1}, {20, 0}, {lat[2], 2}};
  EXPECT_EQ(IndexProblem(entries, 1, good), "");
  EXPECT_EQ(IndexProblem(entries, 0, std::vector<TIxItemIDRec>{{1, 0}, {2, 1}, {3, 2}}), "");
  struct Case {
    const char* what;
    std::vector<TIxLLRec> ix;
    const char* problem;
  } cases[] = {
      {"short", {{10, 1}, {20, 0}}, "2 records for 3 entries"},
      {"outside", {{10, 1}, {20, 3}, {lat[2], 2}}, "record 2: position 3 outside the entry table"},
      {"negative",
       {{10, -1}, {20, 0}, {lat[2], 2}},
       "record 1: position -1 outside the entry table"},
      {"twice", {{10, 1}, {10, 1}, {lat[2], 2}}, "record 2: entry 2 indexed twice"},
      {"key", {{10, 1}, {21, 0}, {lat[2], 2}}, "record 2: key differs from entry 1"},
      {"NaN key", {{10, 1}, {20, 0}, {std::nanf("1"), 2}}, "record 3: key differs from entry 3"},
      {"order", {{20, 0}, {10, 1}, {lat[2], 2}}, "record 2: keys out of order"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IndexProblem(entries, 1, c.ix), c.problem) << c.what;
  }
  // Fed in pieces, record numbers and the order check run across them.
  TIndexCheck pieces(entries, 1, 3);
  const TIxLLRec unordered[3] = {{20, 0}, {10, 1}, {lat[2], 2}};
  EXPECT_TRUE(pieces.Feed(unordered, 1));
  EXPECT_FALSE(pieces.Feed(unordered + 1, 2));
  EXPECT_EQ(pieces.Problem(), "record 2: keys out of order");
}

}  // namespace
}  // namespace zyl::testing
