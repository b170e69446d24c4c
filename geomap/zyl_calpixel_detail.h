// Pixel rounding and the affine fit's evaluation shared by the calibration
// sources.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "platform/rtl/zyl_types.h"

namespace zyl::calib_detail {

/// Nearest pixel (half to even), limited to the 32-bit range; NaN gives 0.
inline int32_t RoundPix(double v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(Round(v), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

/// c0 + c1·u + c2·v: one row of an affine fit.
inline double Affine(const std::array<double, 3>& c, double u, double v) noexcept {
  return c[0] + c[1] * u + c[2] * v;
}

}  // namespace zyl::calib_detail
