// The blocked index must be indistinguishable from one flat sorted array:
// the same records at the same positions after any sequence of changes, so
// that searches and insertions keep the order a flat array gives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "geodb/zyl_geodb.h"
#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {
namespace {

TEST(BlockedIndex, BehavesLikeAFlatArray) {
  TBlockedIndex<TIxLLRec> blocked;
  std::vector<TIxLLRec> flat;
  std::mt19937 rng(5);
  for (int step = 0; step < 30000; ++step) {
    const uint32_t r = rng() % 10;
    if (r < 7 || flat.empty()) {
      const std::size_t pos = rng() % (flat.size() + 1);
      const TIxLLRec rec{float(step), int32_t(step)};
      flat.insert(flat.begin() + std::ptrdiff_t(pos), rec);
      blocked.Insert(pos, rec);
    } else {
      const std::size_t pos = rng() % flat.size();
      flat.erase(flat.begin() + std::ptrdiff_t(pos));
      blocked.Erase(pos);
    }
    if (step % 997 == 0) {
      ASSERT_EQ(blocked.size(), flat.size());
      for (std::size_t i = 0; i < flat.size(); i += 7)
        ASSERT_EQ(blocked[i].index, flat[i].index) << i;
    }
  }
  const std::vector<TIxLLRec> all = blocked.ToVector();
  ASSERT_EQ(all.size(), flat.size());
  for (std::size_t i = 0; i < flat.size(); ++i) ASSERT_EQ(all[i].index, flat[i].index);
  blocked.Assign(flat);
  for (std::size_t i = 0; i < flat.size(); i += 3) ASSERT_EQ(blocked[i].index, flat[i].index);
  // Appended in uneven pieces (as opening reads a file), after changes that
  // left blocks of every size.
  blocked.Insert(5, TIxLLRec{-1, -1});
  flat.insert(flat.begin() + 5, TIxLLRec{-1, -1});
  blocked.Erase(flat.size() - 1);
  flat.pop_back();
  int32_t next = 100000;
  for (std::size_t piece : {std::size_t{1}, std::size_t{700}, std::size_t{3000}, std::size_t{2}}) {
    std::vector<TIxLLRec> more;
    for (std::size_t i = 0; i < piece; ++i) more.push_back(TIxLLRec{0, next++});
    blocked.Append(more.data(), more.size());
    flat.insert(flat.end(), more.begin(), more.end());
    ASSERT_EQ(blocked.size(), flat.size());
  }
  for (std::size_t i = 0; i < flat.size(); ++i) ASSERT_EQ(blocked[i].index, flat[i].index) << i;
  blocked.Insert(flat.size() - 3, TIxLLRec{0, -2});
  flat.insert(flat.end() - 3, TIxLLRec{0, -2});
  ASSERT_EQ(blocked.ToVector().size(), flat.size());
  for (std::size_t i = flat.size() - 10; i < flat.size(); ++i)
    ASSERT_EQ(blocked[i].index, flat[i].index);
  while (!flat.empty()) {
    flat.pop_back();
    blocked.Erase(blocked.size() - 1);
  }
  EXPECT_TRUE(blocked.empty());
  blocked.Insert(0, TIxLLRec{1, 1});
  EXPECT_EQ(blocked[0].index, 1);
}

// The flat-array maintenance of a coordinate index, step by step: the
// reference the database's indexes are compared with.
struct FlatModel {
  std::vector<TIxLLRec> ix;

  static int32_t Halving(const std::vector<TIxLLRec>& v, int32_t hi, double key) {
    if (hi < 0) return 0;
    int32_t lo = 0, mid = 0;
    while (hi >= lo) {
      mid = (lo + hi) / 2;
      if (double(v[mid].LLValue) < key) {
        lo = mid + 1;
      } else if (double(v[mid].LLValue) == key) {
        return mid;
      } else {
        hi = mid - 1;
      }
    }
    return double(v[mid].LLValue) < key ? mid + 1 : mid;
  }
  void Insert(float key, int32_t pos) {  // into a free last slot
    ix.push_back({});
    const int32_t at = Halving(ix, int32_t(ix.size()) - 2, key);
    for (int32_t i = int32_t(ix.size()) - 1; i > at; --i) ix[i] = ix[i - 1];
    ix[at] = {key, pos};
  }
  void Remove(int32_t pos, int32_t n) {  // leaves a free last slot
    for (int32_t i = 0; i < n; ++i) {
      if (ix[i].index == pos) {
        for (int32_t j = i; j + 1 < n; ++j) ix[j] = ix[j + 1];
        return;
      }
    }
  }
};

using BlockedIndexDbTest = GeoDBTest;

// Adds, replaces and deletes towns with keys from Key and compares the
// latitude index and the closest-position searches with the flat model.
void CompareWithFlatModel(TGeoDB& Db, const std::function<float(std::mt19937&)>& Key,
                          const std::vector<double>& Queries) {
  FlatModel model;
  std::mt19937 rng(9);
  for (int step = 0; step < 6000; ++step) {
    const uint32_t r = rng() % 10;
    const float key = Key(rng);
    const int32_t n = Db.NumEntries();
    if (r < 6 || n < 2) {
      Db.AddTown(u"t", 0, 0, {key, 0}, 0, 0, 0);
      model.Insert(key, n);
    } else if (r < 8) {
      const int32_t k = int32_t(rng() % uint32_t(n)) + 1;
      Db.ReplaceTown(k, u"r", 0, 0, {key, 0}, 0, 0, 0);
      model.Remove(k - 1, n);
      model.ix.pop_back();
      model.Insert(key, k - 1);
    } else {
      const int32_t k = int32_t(rng() % uint32_t(n)) + 1;
      Db.DeleteData(k);
      model.Remove(k - 1, n);
      for (int32_t i = 0; i < n; ++i) {
        if (model.ix[i].index == n - 1) {
          model.ix[i].index = k - 1;
          break;
        }
      }
      model.ix.resize(n - 1);
    }
    if (step % 500 == 499) {
      ASSERT_EQ(Db.NumEntries(), int32_t(model.ix.size()));
      for (int32_t i = 1; i <= Db.NumEntries(); ++i) {
        ASSERT_EQ(Db.IxLatLow(i).index, model.ix[i - 1].index + 1)
            << "step " << step << " slot " << i;
      }
      std::vector<double> queries = Queries;
      for (int i = 0; i < 20; ++i) queries.push_back(model.ix[rng() % model.ix.size()].LLValue);
      for (double q : queries) {
        ASSERT_EQ(Db.GetClosestLatLowIx(q),
                  FlatModel::Halving(model.ix, int32_t(model.ix.size()) - 1, q) + 1)
            << "step " << step << " key " << q;
      }
    }
  }
  EXPECT_GT(Db.NumEntries(), int32_t(TBlockedIndex<TIxLLRec>::kMaxBlock));  // blocks were split
}

// Many equal keys: the halving decides where an equal key lands.
TEST_F(BlockedIndexDbTest, IndexOrderEqualsTheFlatArrayAlgorithm) {
  TGeoDB db(nullptr);
  db.SetSyncWrites(false);  // thousands of changes; durability is tested elsewhere
  db.SetDBName(Path("o"));
  db.SetLazyWrite(true);
  CompareWithFlatModel(db, [](std::mt19937& rng) { return float(rng() % 40); },
                       {0, 5, 17.5, 39, 40});
  EXPECT_TRUE(IndexesConsistent(db));
}

// Mostly distinct keys take the fast search; once NaN keys have made the
// index unordered, the plain halving must give the flat array's answers.
TEST_F(BlockedIndexDbTest, FastSearchMatchesTheHalvingWithAndWithoutNan) {
  for (bool nan : {false, true}) {
    SCOPED_TRACE(nan ? "with NaN keys" : "distinct keys");
    TGeoDB db(nullptr);
    db.SetSyncWrites(false);
    db.SetDBName(Path(nan ? "n" : "d"));
    db.SetLazyWrite(true);
    CompareWithFlatModel(db,
                         [nan](std::mt19937& rng) {
                           if (nan && rng() % 50 == 0) return std::nanf("");
                           return float(rng() % 100000) / 8;
                         },
                         {-1, 0.0625, 5000.01, 12500, std::nan("")});
    // Halving over NaN keys leaves the flat array unordered too; only the
    // NaN-free index must stay sorted.
    if (!nan) {
      EXPECT_TRUE(IndexesConsistent(db));
    }
  }
}

}  // namespace
}  // namespace zyl::testing
