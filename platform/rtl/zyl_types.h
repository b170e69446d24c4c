// Basic value types of the runtime: UTF-16 strings, colours, dates, points,
// and the one pair of rounding functions every pixel computation uses.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace zyl {

/// Text in operations and properties: UTF-16.
using String = std::u16string;

/// Colour as 0x00BBGGRR (0x0000FF is red, 0xFF0000 blue).
using TColor = uint32_t;

/// Days since 1899-12-30 00:00; the fraction is the time of day.
using TDateTime = double;

/// Font style bits (combine with |). Text records of GUI-free modules carry
/// them, so they live here rather than with the canvas.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

/// Name of a font family, e.g. u"DejaVu Sans".
using TFontName = String;

/// Horizontal alignment of text: left-justified, right-justified, centred.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

/// Integer point (pixel position), X to the right, Y downwards.
struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

namespace detail {
/// Clamps a whole-number double into int64_t; NaN gives 0.
inline int64_t SaturateToInt64(double v) noexcept {
  if (std::isnan(v)) return 0;
  // 2^63 is exactly representable; anything at or above it saturates.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (v >= kTwo63) return std::numeric_limits<int64_t>::max();
  if (v < -kTwo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}
}  // namespace detail

/// Nearest integer; an exact half goes to the even neighbour (2.5 -> 2,
/// 3.5 -> 4, -2.5 -> -2). Values beyond the int64 range saturate, NaN gives 0.
/// Assumes the default floating-point rounding mode (round to nearest).
inline int64_t Round(double v) noexcept { return detail::SaturateToInt64(std::nearbyint(v)); }

/// Drops the fraction toward zero (2.7 -> 2, -2.7 -> -2). Saturates like Round.
inline int64_t Trunc(double v) noexcept { return detail::SaturateToInt64(std::trunc(v)); }

}  // namespace zyl
