// TBlockedIndex: the in-memory form of a TGeoDB index. It behaves exactly
// like one flat array of records (positions 0 .. size - 1, random access), so
// that every search probes the same positions and every insertion lands
// where it would in a flat array; but the records are kept in blocks of at
// most kMaxBlock, so an insertion or removal moves at most one block instead
// of the whole array. Positions are found through a Fenwick tree of the block
// sizes: O(log(n / kMaxBlock)) per access. Internal to the database; callers
// use TGeoDB's accessors.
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
    FTree.clear();
    FSize = 0;
  }

  /// Replaces the content with Records (in this order).
  void Assign(const std::vector<Rec>& Records) {
    clear();
    const std::size_t per = kMaxBlock / 2;
    for (std::size_t i = 0; i < Records.size(); i += per) {
      const std::size_t end = std::min(Records.size(), i + per);
      FBlocks.emplace_back(Records.begin() + static_cast<std::ptrdiff_t>(i),
                           Records.begin() + static_cast<std::ptrdiff_t>(end));
    }
    FSize = Records.size();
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
      Add(b, -1);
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

  void Add(std::size_t Block, std::ptrdiff_t Delta) {
    for (std::size_t i = Block + 1; i < FTree.size(); i += i & (~i + 1)) {
      FTree[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(FTree[i]) + Delta);
    }
  }

  void Rebuild() {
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
  std::vector<std::size_t> FTree;  // Fenwick tree of block sizes, 1-based
  std::size_t FTopBit = 0;
  std::size_t FSize = 0;
};

}  // namespace zyl
