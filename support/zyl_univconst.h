// Universal numeric constants.
#pragma once

#include <limits>

namespace zyl {

/// Largest finite double (1.7976931348623157e308).
inline constexpr double uc_MaxDouble = std::numeric_limits<double>::max();

/// Smallest positive double (the subnormal 4.9406564584124654e-324); its
/// square root is used as an "effectively zero" threshold by iterations.
inline constexpr double uc_MinDouble = std::numeric_limits<double>::denorm_min();

}  // namespace zyl
