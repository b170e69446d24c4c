/*
 * Checks that a database's five indexes agree with its entries, taken either from a live TGeoDB
 * through its accessors or from the files of a set on disk. Both paths build the same vectors of
 * entries and 0-based index records and hand them to one shared check.
 */
#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {

namespace {

// The five indexes (positions 0-based) against the entries.
::testing::AssertionResult CheckAll(const std::vector<TgdbData>& Entries,
                                    const std::vector<TIxItemIDRec>& Ix0,
                                    const std::vector<TIxLLRec> (&Ll)[4]) {
  std::string problem = IndexProblem(Entries, 0, Ix0);
  // Index 0 is the item-ID index and 1 to 4 are the coordinate indexes. The loop stops at the
  // first problem and names the index that had it.
  for (int k = 1; k <= 4 && problem.empty(); ++k) {
    problem = IndexProblem(Entries, k, Ll[k - 1]);
    if (!problem.empty()) problem = "index " + std::to_string(k) + ": " + problem;
  }
  if (problem.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << problem;
}

}  // namespace

::testing::AssertionResult IndexesConsistent(const TGeoDB& Db) {
  std::vector<TgdbData> entries;
  std::vector<TIxItemIDRec> ix0;
  std::vector<TIxLLRec> ll[4];
  // The accessors return entry numbers; the check wants 0-based positions.
  auto zeroBased = [](auto r) {
    --r.index;
    return r;
  };
  // Entry numbers run from 1 to NumEntries, so vector slot i-1 holds entry i.
  for (int32_t i = 1; i <= Db.NumEntries(); ++i) {
    entries.push_back(Db.Data(i));
    ix0.push_back(zeroBased(Db.IxItemID(i)));
    ll[0].push_back(zeroBased(Db.IxLatLow(i)));
    ll[1].push_back(zeroBased(Db.IxLatHigh(i)));
    ll[2].push_back(zeroBased(Db.IxLongLow(i)));
    ll[3].push_back(zeroBased(Db.IxLongHigh(i)));
  }
  return CheckAll(entries, ix0, ll);
}

::testing::AssertionResult IndexFilesConsistent(const std::string& Base) {
  const auto entries = ReadRecordFile<TgdbData>(Base + ".zylgds");
  const auto ix0 = ReadRecordFile<TIxItemIDRec>(Base + ".zylgi0");
  std::vector<TIxLLRec> ll[4];
  for (int k = 1; k <= 4; ++k)
    ll[k - 1] = ReadRecordFile<TIxLLRec>(Base + ".zylgi" + std::to_string(k));
  return CheckAll(entries, ix0, ll);
}

}  // namespace zyl::testing
