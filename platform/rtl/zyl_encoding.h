// Conversions between UTF-16 strings and 8-bit text: UTF-8 and Windows-1252.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// UTF-8 of a UTF-16 string; an unpaired surrogate becomes U+FFFD.
ZYL_API std::string StringToUtf8(const String& S);
/// Decodes UTF-8; a byte that does not start a valid sequence (including
/// overlong forms and encoded surrogates) is taken as Windows-1252.
ZYL_API String Utf8ToString(std::string_view S);

/// Windows-1252 byte of one UTF-16 character; '?' when the code page has none.
ZYL_API char CharToCp1252(char16_t Ch) noexcept;
/// UTF-16 character of a Windows-1252 byte (the five undefined bytes map to
/// the C1 control of the same value, as the system's converters do).
ZYL_API char16_t Cp1252ToChar(unsigned char B) noexcept;
/// Decodes one character of S at byte Pos (Pos < S.size()) into Cp and
/// returns the number of bytes it took: a valid UTF-8 sequence, or one byte
/// read as Windows-1252.
ZYL_API std::size_t DecodeUtf8At(std::string_view S, std::size_t Pos, char32_t& Cp) noexcept;

/// ASCII letter case: only A-Z and a-z change, every other character stays
/// (file tags and identifiers compare this way, whatever the locale).
constexpr char16_t AsciiLower(char16_t C) noexcept {
  return (C >= u'A' && C <= u'Z') ? static_cast<char16_t>(C + (u'a' - u'A')) : C;
}
constexpr char16_t AsciiUpper(char16_t C) noexcept {
  return (C >= u'a' && C <= u'z') ? static_cast<char16_t>(C - (u'a' - u'A')) : C;
}

ZYL_API std::string StringToCp1252(const String& S);
ZYL_API String Cp1252ToString(std::string_view S);

}  // namespace zyl
