// Locale-independent number text for the tool's output.
#include "tools/zylgeo/cli_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zyl::cli {

std::string FormatFixed(double v, int decimals) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  decimals = std::clamp(decimals, 0, 17);
  // 309 integer digits, a sign, a point and 17 decimals fit.
  char buf[340];
  const auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string text(buf, result.ptr);
  if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

std::string Pad(std::string text, size_t width, bool right_align) {
  if (text.size() < width) {
    text.insert(right_align ? 0 : text.size(), width - text.size(), ' ');
  }
  return text;
}

}  // namespace zyl::cli
