// Number reading and writing and the error form shared by the readers and
// writers of points files and world files.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "geomap/zyl_geomaptypes.h"
#include "platform/rtl/zyl_encoding.h"

namespace zyl::interop_detail {

/// Text without blanks (spaces, tabs, CR) at either end.
inline std::string_view Trim(std::string_view Text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!Text.empty() && blank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && blank(Text.back())) Text.remove_suffix(1);
  return Text;
}

/// Whether Text starts with Prefix, ASCII letters compared without case.
inline bool StartsWithIgnoringCase(std::string_view Text, std::string_view Prefix) {
  if (Text.size() < Prefix.size()) return false;
  for (std::size_t i = 0; i < Prefix.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    if (lower(Text[i]) != lower(Prefix[i])) return false;
  }
  return true;
}

/// A finite number that is the whole of Text (blanks at either end allowed).
inline bool ParseFinite(std::string_view Text, double& Value) {
  Text = Trim(Text);
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return ec == std::errc() && end == Text.data() + Text.size() && !Text.empty() &&
         std::isfinite(Value);
}

/// Shortest text that reads back as the same double.
inline std::string NumberText(double Value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

[[noreturn]] inline void Fail(const std::string& Text) {
  throw EZYLGeoMapError(Utf8ToString(Text));
}

}  // namespace zyl::interop_detail

namespace zyl::interop_detail {

/// Whether a WKT text describes a projected system ("PROJCS[" or "PROJCRS[").
bool ProjectedWkt(std::string_view Wkt);
/// The UTM zone (1..60) and hemisphere a WKT text names ("UTM zone 33N");
/// false when it names none.
bool UtmZoneOfWkt(std::string_view Wkt, int32_t& Zone, bool& South);

}  // namespace zyl::interop_detail
