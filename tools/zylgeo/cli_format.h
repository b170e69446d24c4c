// Locale-independent number text for the tool's output.
#pragma once

#include <string>

namespace zyl::cli {

/// `v` in fixed-point notation with `decimals` digits after the point
/// (0..17), correctly rounded, never in the locale's format and never
/// "-0.000" (a negative value that rounds to zero loses its sign). A value
/// that is not finite gives "nan" or "inf"; callers check before.
std::string FormatFixed(double v, int decimals);

/// `text` padded with blanks to `width` characters, on the left when
/// `right_align`, else on the right.
std::string Pad(std::string text, size_t width, bool right_align);

}  // namespace zyl::cli
