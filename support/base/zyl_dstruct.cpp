// TBitFld: bits packed into 64-bit words; bit i (from 1) is bit (i-1) % 64 of
// word (i-1) / 64.
#include "support/zyl_dstruct.h"

#include <algorithm>
#include <string>

#include "platform/rtl/zyl_encoding.h"

namespace zyl {

namespace {
constexpr int32_t kWordBits = 64;
}  // namespace

void TBitFld::SetSize(int32_t N) {
  if (N < 0) {
    throw EZYLDStructError(u"TBitFld.SetSize: negative size " + Utf8ToString(std::to_string(N)));
  }
  // assign() gives every word the value 0, also where the old vector had bits set.
  FWords.assign((static_cast<size_t>(N) + kWordBits - 1) / kWordBits, 0);
  FSize = N;
}

void TBitFld::Clear() noexcept { std::fill(FWords.begin(), FWords.end(), 0); }

void TBitFld::CheckIndex(int32_t i) const {
  if (i < 1 || i > FSize) {
    throw EZYLDStructError(u"TBitFld: bit index " + Utf8ToString(std::to_string(i)) +
                           u" outside 1.." + Utf8ToString(std::to_string(FSize)));
  }
}

void TBitFld::SetBit(int32_t i, bool b) {
  CheckIndex(i);
  const uint32_t k = static_cast<uint32_t>(i - 1);
  const uint64_t mask = uint64_t{1} << (k % kWordBits);
  uint64_t& w = FWords[k / kWordBits];
  w = b ? (w | mask) : (w & ~mask);
}

bool TBitFld::GetBit(int32_t i) const {
  CheckIndex(i);
  const uint32_t k = static_cast<uint32_t>(i - 1);
  return (FWords[k / kWordBits] >> (k % kWordBits)) & 1u;
}

}  // namespace zyl
