// UTF-8, UTF-16 and Windows-1252 conversions.
#include "platform/rtl/zyl_encoding.h"

#include <array>

namespace zyl {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1
// control of the same value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes 1 to 4 bytes, chosen by range. U+20AC takes the three-byte branch: E2 82 AC.
void AppendUtf8(std::string& Out, char32_t Cp) {
  if (Cp < 0x80) {
    Out += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    Out += static_cast<char>(0xC0 | (Cp >> 6));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Out += static_cast<char>(0xE0 | (Cp >> 12));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Cp >> 18));
    Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  }
}

// Code points from U+10000 become a surrogate pair. U+1F600 minus 0x10000 is 0xF600, which gives
// 0xD83D and 0xDE00.
void AppendUtf16(String& Out, char32_t Cp) {
  if (Cp < 0x10000) {
    Out += static_cast<char16_t>(Cp);
  } else {
    Cp -= 0x10000;
    Out += static_cast<char16_t>(0xD800 + (Cp >> 10));
    Out += static_cast<char16_t>(0xDC00 + (Cp & 0x3FF));
  }
}

}  // namespace

// Pos must be below S.size(). The lead byte sets the length and the first payload bits; each
// continuation byte adds six more bits.
std::size_t DecodeUtf8At(std::string_view S, std::size_t Pos, char32_t& Cp) noexcept {
  const auto b0 = static_cast<unsigned char>(S[Pos]);
  // An invalid sequence consumes only its first byte, read as Windows-1252. Decoding therefore
  // never fails, and the next call restarts at the following byte.
  auto fallback = [&]() -> std::size_t {
    Cp = Cp1252ToChar(b0);
    return 1;
  };
  if (b0 < 0x80) {
    Cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t min;
  // min is the smallest value that needs this length; anything below it is an overlong form.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, min = 0x80, Cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, min = 0x800, Cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, Cp = b0 & 0x07;
  } else {
    return fallback();
  }
  // A sequence cut off by the end of S also falls back.
  if (Pos + len > S.size()) return fallback();
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(S[Pos + i]);
    // Each continuation byte must have the form 10xxxxxx.
    if ((b & 0xC0) != 0x80) return fallback();
    Cp = (Cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
  if (Cp < min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return fallback();
  return len;
}

std::string StringToUtf8(const String& S) {
  std::string out;
  out.reserve(S.size());
  // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D << 10) +
  // 0x200 = U+1F600.
  for (std::size_t i = 0; i < S.size(); ++i) {
    char32_t c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 &&
        S[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

String Utf8ToString(std::string_view S) {
  String out;
  out.reserve(S.size());
  for (std::size_t i = 0; i < S.size();) {
    char32_t cp;
    // DecodeUtf8At returns at least 1, so the loop always advances.
    i += DecodeUtf8At(S, i, cp);
    AppendUtf16(out, cp);
  }
  return out;
}

char16_t Cp1252ToChar(unsigned char B) noexcept {
  // Only 0x80..0x9F differ from Latin-1; every other byte is its own code point.
  return (B >= 0x80 && B <= 0x9F) ? kCp1252High[B - 0x80] : static_cast<char16_t>(B);
}

char CharToCp1252(char16_t Ch) noexcept {
  // ASCII and 0xA0..0xFF map to themselves. Other characters are searched linearly in the 32-entry
  // table for 0x80..0x9F.
  if (Ch < 0x80 || (Ch >= 0xA0 && Ch <= 0xFF)) return static_cast<char>(Ch);
  for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] == Ch) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::string StringToCp1252(const String& S) {
  // Writes one byte per UTF-16 unit, so a surrogate pair gives two '?' bytes.
  std::string out(S.size(), '\0');
  for (std::size_t i = 0; i < S.size(); ++i) out[i] = CharToCp1252(S[i]);
  return out;
}

String Cp1252ToString(std::string_view S) {
  String out(S.size(), u'\0');
  for (std::size_t i = 0; i < S.size(); ++i)
    out[i] = Cp1252ToChar(static_cast<unsigned char>(S[i]));
  return out;
}

}  // namespace zyl
