// TBlockedIndex: the in-memory form of a TGeoDB index. It behaves exactly
// like one flat array of records (positions 0 .. size - 1, random access), so
// that every search probes the same positions and every insertion lands
// where it would in a flat array; but the records are kept in blocks of at
// most kMaxBlock, so an insertion or removal moves at most one block instead
// of the whole array. Positions are found through a Fenwick tree of the block
// sizes: O(log(n / kMaxBlock)) per access. A copy of each block's first
// record lets a sorted index be searched with two binary searches over
// contiguous memory (PartitionPoint). Internal to the database; callers use
// TGeoDB's accessors.
#pragma once

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

namespace zyl {

template <class Rec>
class TBlockedIndex {
 public:
  static constexpr std::size_t kMaxBlock = 2048;

  std::size_t size() const noexcept { return FSize; }
  bool empty() const noexcept { return FSize == 0; }

  const Rec& operator[](std::size_t I) const {
    const auto [b, o] = Locate(I);
    return FBlocks[b][o];
  }
  Rec& operator[](std::size_t I) {
    const auto [b, o] = Locate(I);
    return FBlocks[b][o];
  }

  void clear() {
    FBlocks.clear();
    FFirst.clear();
    FTree.clear();
    FSize = 0;
  }

  /// Replaces the content with Records (in this order).
  void Assign(const std::vector<Rec>& Records) {
    clear();
    Append(Records.data(), Records.size());
  }

  /// Appends Count records at the end. New blocks are filled to half their
  /// capacity, leaving room for insertions.
  void Append(const Rec* Records, std::size_t Count) {
    const std::size_t per = kMaxBlock / 2;
    while (Count > 0) {
      if (FBlocks.empty() || FBlocks.back().size() >= per) {
        FBlocks.emplace_back();
        FBlocks.back().reserve(per);
      }
      std::vector<Rec>& block = FBlocks.back();
      const std::size_t take = std::min(Count, per - block.size());
      block.insert(block.end(), Records, Records + take);
      Records += take;
      Count -= take;
      FSize += take;
    }
    Rebuild();
  }

  /// Inserts R before position Pos (Pos == size() appends).
  void Insert(std::size_t Pos, const Rec& R) {
    if (FBlocks.empty()) {
      FBlocks.emplace_back();
      Rebuild();
    }
    std::size_t b, o;
    if (Pos >= FSize) {
      b = FBlocks.size() - 1;
      o = FBlocks[b].size();
    } else {
      std::tie(b, o) = Locate(Pos);
    }
    std::vector<Rec>& block = FBlocks[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(o), R);
    ++FSize;
    if (o == 0) FFirst[b] = R;
    if (block.size() > kMaxBlock) {
      std::vector<Rec> upper(block.begin() + static_cast<std::ptrdiff_t>(kMaxBlock / 2),
                             block.end());
      block.resize(kMaxBlock / 2);
      FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
      Rebuild();
    } else {
      Add(b, 1);
    }
  }

  /// Removes the record at Pos (< size()).
  void Erase(std::size_t Pos) {
    const auto [b, o] = Locate(Pos);
    std::vector<Rec>& block = FBlocks[b];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(o));
    --FSize;
    if (block.empty()) {
      FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(b));
      Rebuild();
    } else {
      if (o == 0) FFirst[b] = block.front();
      Add(b, -1);
    }
  }

  /// Number of leading records for which Below holds, in a sorted index
  /// (Below true for a prefix, false for the rest); Below reads keys only.
  /// O(log n) over contiguous memory: the block first, then the record.
  template <class Pred>
  std::size_t PartitionPoint(Pred Below) const {
    const auto b = static_cast<std::size_t>(
        std::partition_point(FFirst.begin(), FFirst.end(), Below) - FFirst.begin());
    if (b == 0) return 0;
    const std::vector<Rec>& block = FBlocks[b - 1];
    const auto o = static_cast<std::size_t>(
        std::partition_point(block.begin(), block.end(), Below) - block.begin());
    return Prefix(b - 1) + o;
  }

  /// Calls Fn(const Rec&) for the records at positions Begin .. End - 1.
  template <class F>
  void ForEachInRange(std::size_t Begin, std::size_t End, F Fn) const {
    if (Begin >= End || Begin >= FSize) return;
    auto [b, o] = Locate(Begin);
    for (std::size_t left = std::min(End, FSize) - Begin; left > 0; ++b, o = 0) {
      const std::vector<Rec>& block = FBlocks[b];
      for (; o < block.size() && left > 0; ++o, --left) Fn(block[o]);
    }
  }

  /// Calls F(const Rec* Data, std::size_t Count) for each block, in order.
  template <class F>
  void ForEachBlock(F Fn) const {
    for (const std::vector<Rec>& block : FBlocks) {
      if (!block.empty()) Fn(block.data(), block.size());
    }
  }

  std::vector<Rec> ToVector() const {
    std::vector<Rec> v;
    v.reserve(FSize);
    for (const std::vector<Rec>& block : FBlocks) v.insert(v.end(), block.begin(), block.end());
    return v;
  }

 private:
  // Block and offset of position I: descends the Fenwick tree.
  std::pair<std::size_t, std::size_t> Locate(std::size_t I) const {
    std::size_t node = 0;
    std::size_t rest = I;
    for (std::size_t step = FTopBit; step > 0; step >>= 1) {
      const std::size_t next = node + step;
      if (next < FTree.size() && FTree[next] <= rest) {
        node = next;
        rest -= FTree[next];
      }
    }
    return {node, rest};  // node counts the blocks before: it is the 0-based block
  }

  // Records in the blocks before Block.
  std::size_t Prefix(std::size_t Block) const {
    std::size_t sum = 0;
    for (std::size_t i = Block; i > 0; i -= i & (~i + 1)) sum += FTree[i];
    return sum;
  }

  void Add(std::size_t Block, std::ptrdiff_t Delta) {
    for (std::size_t i = Block + 1; i < FTree.size(); i += i & (~i + 1)) {
      FTree[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(FTree[i]) + Delta);
    }
  }

  void Rebuild() {
    FFirst.clear();
    for (const std::vector<Rec>& block : FBlocks) {
      FFirst.push_back(block.empty() ? Rec{} : block.front());
    }
    FTree.assign(FBlocks.size() + 1, 0);
    for (std::size_t i = 1; i < FTree.size(); ++i) {
      FTree[i] += FBlocks[i - 1].size();
      const std::size_t parent = i + (i & (~i + 1));
      if (parent < FTree.size()) FTree[parent] += FTree[i];
    }
    FTopBit = 1;
    while (FTopBit * 2 < FTree.size()) FTopBit *= 2;
    if (FTree.size() <= 1) FTopBit = 0;
  }

  std::vector<std::vector<Rec>> FBlocks;
  // First record of each block, for PartitionPoint; its key is kept current,
  // the rest of the record may be stale (records are changed in place).
  std::vector<Rec> FFirst;
  std::vector<std::size_t> FTree;  // Fenwick tree of block sizes, 1-based
  std::size_t FTopBit = 0;
  std::size_t FSize = 0;
};

}  // namespace zyl
