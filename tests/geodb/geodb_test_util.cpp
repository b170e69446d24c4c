#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {

namespace {

float Field(const TgdbData& D, int K) {
  switch (K) {
    case 1: return D.LatLow;
    case 2: return D.LatHigh;
    case 3: return D.LongLow;
    default: return D.LongHigh;
  }
}

// Keys and 0-based positions of one index against the entries.
template <class Key>
::testing::AssertionResult Check(const std::vector<TgdbData>& Entries, const std::vector<Key>& Keys,
                                 const std::vector<int32_t>& Pos, int K) {
  const std::size_t n = Entries.size();
  if (Keys.size() != n) {
    return ::testing::AssertionFailure() << "index " << K << " has " << Keys.size()
                                         << " records for " << n << " entries";
  }
  std::vector<bool> seen(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t p = Pos[i];
    if (p < 0 || static_cast<std::size_t>(p) >= n || seen[p]) {
      return ::testing::AssertionFailure() << "index " << K << " slot " << i << ": position " << p;
    }
    seen[p] = true;
    const TgdbData& d = Entries[p];
    const double want = K == 0 ? double(d.ItemId) : double(Field(d, K));
    if (double(Keys[i]) != want) {
      return ::testing::AssertionFailure() << "index " << K << " slot " << i << ": key " << Keys[i]
                                           << ", entry has " << want;
    }
    if (i > 0 && Keys[i] < Keys[i - 1]) {
      return ::testing::AssertionFailure() << "index " << K << " unsorted at slot " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult CheckAll(const std::vector<TgdbData>& Entries,
                                    const std::vector<TIxItemIDRec>& Ix0,
                                    const std::vector<TIxLLRec> (&Ll)[4], int32_t Offset) {
  std::vector<int32_t> keys0, pos;
  for (const auto& r : Ix0) {
    keys0.push_back(r.ItemID);
    pos.push_back(r.index - Offset);
  }
  auto r = Check(Entries, keys0, pos, 0);
  if (!r) return r;
  for (int k = 1; k <= 4; ++k) {
    std::vector<float> keys;
    pos.clear();
    for (const auto& rec : Ll[k - 1]) {
      keys.push_back(rec.LLValue);
      pos.push_back(rec.index - Offset);
    }
    r = Check(Entries, keys, pos, k);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

template <class T>
std::vector<T> ReadAll(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
  std::vector<T> v(b.size() / sizeof(T));
  if (!v.empty()) std::memcpy(v.data(), b.data(), v.size() * sizeof(T));
  return v;
}

}  // namespace

::testing::AssertionResult IndexesConsistent(const TGeoDB& Db) {
  std::vector<TgdbData> entries;
  std::vector<TIxItemIDRec> ix0;
  std::vector<TIxLLRec> ll[4];
  for (int32_t i = 1; i <= Db.NumEntries(); ++i) {
    entries.push_back(Db.Data(i));
    ix0.push_back(Db.IxItemID(i));
    ll[0].push_back(Db.IxLatLow(i));
    ll[1].push_back(Db.IxLatHigh(i));
    ll[2].push_back(Db.IxLongLow(i));
    ll[3].push_back(Db.IxLongHigh(i));
  }
  return CheckAll(entries, ix0, ll, 1);
}

::testing::AssertionResult IndexFilesConsistent(const std::string& Base) {
  const auto entries = ReadAll<TgdbData>(Base + ".zylgds");
  const auto ix0 = ReadAll<TIxItemIDRec>(Base + ".zylgi0");
  std::vector<TIxLLRec> ll[4];
  for (int k = 1; k <= 4; ++k) ll[k - 1] = ReadAll<TIxLLRec>(Base + ".zylgi" + std::to_string(k));
  return CheckAll(entries, ix0, ll, 0);
}

}  // namespace zyl::testing
