// TBitFld: bit storage across word boundaries, resetting, range checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

#include "support/zyl_dstruct.h"

namespace zyl {
namespace {

// Bit indices run from 1 to Size. The chosen bits sit on both sides of 64 and 128, where 64-bit
// words would split.
TEST(BitFld, BitsAcrossWordBoundariesAreIndependent) {
  TBitFld f;
  EXPECT_EQ(f.Size(), 0);
  f.SetSize(130);
  EXPECT_EQ(f.Size(), 130);
  const std::set<int32_t> on = {1, 63, 64, 65, 128, 129, 130};
  for (int32_t i : on) f.SetBit(i, true);
  // Every bit not in the set must read false, checked one by one.
  for (int32_t i = 1; i <= 130; ++i) EXPECT_EQ(f.GetBit(i), on.count(i) == 1) << i;

  f.SetBit(64, false);
  f.SetBit(65, true);  // setting a set bit keeps it set
  EXPECT_FALSE(f.GetBit(64));
  EXPECT_TRUE(f.GetBit(63));
  EXPECT_TRUE(f.GetBit(65));
}

TEST(BitFld, ClearAndSetSizeMakeEveryBitFalse) {
  TBitFld f;
  f.SetSize(70);
  for (int32_t i = 1; i <= 70; ++i) f.SetBit(i, true);
  f.Clear();
  EXPECT_EQ(f.Size(), 70);
  for (int32_t i = 1; i <= 70; ++i) EXPECT_FALSE(f.GetBit(i)) << i;

  for (int32_t i = 1; i <= 70; ++i) f.SetBit(i, true);
  // SetSize clears all bits even when the size does not change.
  f.SetSize(70);  // same size: still a fresh field
  for (int32_t i = 1; i <= 70; ++i) EXPECT_FALSE(f.GetBit(i)) << i;

  f.SetBit(3, true);
  f.SetSize(2);  // shrinking, then growing again, brings back no old bit
  f.SetSize(70);
  EXPECT_FALSE(f.GetBit(3));
}

TEST(BitFld, IndexOutsideTheFieldRaises) {
  struct Case {
    int32_t Size;
    int32_t Index;
  };
  // Covers 0 and negatives below the range, Size + 1, both int32 extremes, an empty field, and 65
  // just past a 64-bit field.
  const Case cases[] = {{10, 0},
                        {10, -1},
                        {10, 11},
                        {10, std::numeric_limits<int32_t>::min()},
                        {10, std::numeric_limits<int32_t>::max()},
                        {0, 1},
                        {64, 65}};
  for (const Case& c : cases) {
    TBitFld f;
    f.SetSize(c.Size);
    EXPECT_THROW(f.SetBit(c.Index, true), EZYLDStructError) << c.Size << " " << c.Index;
    // The same error is caught here through the base EZYLError.
    EXPECT_THROW(f.GetBit(c.Index), EZYLError) << c.Size << " " << c.Index;
  }
  TBitFld f;
  f.SetSize(10);
  try {
    f.GetBit(11);
    FAIL() << "no exception";
  } catch (const EZYLDStructError& e) {
    // The message names the bad index and the valid range 1..Size.
    EXPECT_STREQ(e.what(), "TBitFld: bit index 11 outside 1..10");
  }
}

TEST(BitFld, NegativeSizeRaisesAndKeepsTheField) {
  TBitFld f;
  f.SetSize(5);
  f.SetBit(5, true);
  // A negative size raises and leaves both the size and the bits unchanged.
  EXPECT_THROW(f.SetSize(-1), EZYLDStructError);
  EXPECT_EQ(f.Size(), 5);
  EXPECT_TRUE(f.GetBit(5));
}

}  // namespace
}  // namespace zyl
