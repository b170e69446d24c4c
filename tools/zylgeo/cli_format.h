// Locale-independent number text for the tool's output.
#pragma once

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace zyl::cli {

/// `v` in fixed-point notation with `decimals` digits after the point
/// (0..17), correctly rounded, never in the locale's format and never
/// "-0.000" (a negative value that rounds to zero loses its sign). A value
/// that is not finite gives "nan" or "inf"; callers check before.
std::string FormatFixed(double v, int decimals);

/// `text` padded with blanks to `width` characters, on the left when
/// `right_align`, else on the right.
std::string Pad(std::string text, size_t width, bool right_align);

/// Writes `rows` as aligned columns, two blanks apart (names hold single
/// blanks). Columns flagged in `right_aligned` are padded on the left; the
/// first row is the header, whose first cell always stays at the start of
/// the line so that the table reads back with a '#' comment line. A last
/// left-aligned column is not padded.
template <size_t N>
void WriteTable(const std::vector<std::array<std::string, N>>& rows,
                const std::array<bool, N>& right_aligned, std::ostream& out) {
  std::array<size_t, N> width{};
  for (const auto& row : rows) {
    for (size_t c = 0; c < N; ++c) width[c] = std::max(width[c], row[c].size());
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string line;
    for (size_t c = 0; c < N; ++c) {
      if (c > 0) line += "  ";
      const bool right = right_aligned[c] && !(r == 0 && c == 0);
      line += c + 1 < N || right ? Pad(rows[r][c], width[c], right) : rows[r][c];
    }
    out << line << '\n';
  }
}

}  // namespace zyl::cli
