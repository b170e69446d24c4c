// TVector: sizing, copying and the range error; element access is inline in the header.
#include "support/zyl_vector.h"

#include <algorithm>
#include <string>

#include "platform/rtl/zyl_encoding.h"

namespace zyl {

// Delegates to SetVecSize, so a negative size raises the same EMathError here.
TVector::TVector(int32_t Size) { SetVecSize(Size); }

void TVector::SetVecSize(int32_t Size) {
  if (Size < 0) {
    throw EMathError(u"TVector.SetVecSize: negative size (" + Utf8ToString(std::to_string(Size)) +
                     u")");
  }
  // Size is already known non-negative, so widening it to unsigned cannot wrap.
  if (static_cast<uint64_t>(Size) > FValues.max_size()) {
    throw EMathError(u"TVector.SetVecSize: size too large (" + Utf8ToString(std::to_string(Size)) +
                     u")");
  }
  // resize keeps existing elements and fills only newly added ones with 0.0.
  FValues.resize(static_cast<std::size_t>(Size), 0.0);
}

void TVector::Fill(double Value) noexcept { std::fill(FValues.begin(), FValues.end(), Value); }

void TVector::Clone(const TVector& Source) {
  // Skips copying a vector onto itself.
  if (&Source != this) FValues = Source.FValues;
}

void TVector::Assign(const TVector* Source) {
  if (Source == nullptr) throw EMathError(u"TVector.Assign: no source vector");
  Clone(*Source);
}

void TVector::RangeError(const char16_t* Operation, int32_t Index) const {
  // Always raises; for example, Operation "SetVal", Index 7 and size 5 give "TVector.SetVal: index
  // 7 is outside the vector of size 5".
  throw EMathError(u"TVector." + String(Operation) +
                   Utf8ToString(": index " + std::to_string(Index) +
                                " is outside the vector of size " +
                                std::to_string(FValues.size())));
}

}  // namespace zyl
