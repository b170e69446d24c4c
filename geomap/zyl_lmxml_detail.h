// Pieces shared by the landmark file and the symbol repository file: both
// hold one element per line after a header line, with the symbol kind by
// name, Booleans as words and free texts between double quotes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geomap/zyl_calfile_detail.h"
#include "geomap/zyl_geomaptypes.h"
#include "geomap/zyl_xmltext.h"

namespace zyl::lmxml_detail {

/// Value in plain decimal.
inline String DecimalText(int64_t Value) {
  const std::string digits = std::to_string(Value);
  return String(digits.begin(), digits.end());
}

/// Kind named Name (ASCII case ignored); lmCross for any other text.
inline TLandMarkElement KindFromName(const String& Name) {
  // Lower-cased once: every element of a file asks.
  static const auto lowerNames = [] {
    std::array<String, lmUserDef + 1> names;
    for (int k = lmPlus; k <= lmUserDef; ++k)
      names[static_cast<std::size_t>(k)] = LowerAscii(LMTypeNames[k]);
    return names;
  }();
  const String lower = LowerAscii(Name);
  for (int k = lmPlus; k <= lmUserDef; ++k) {
    if (lowerNames[static_cast<std::size_t>(k)] == lower) return static_cast<TLandMarkElement>(k);
  }
  return lmCross;
}

/// Name written for Kind; a value outside the enumeration (read back as
/// lmCross) is written as its number.
inline String KindName(TLandMarkElement Kind) {
  if (Kind <= lmUserDef) return LMTypeNames[Kind];
  return DecimalText(Kind);
}

/// A Boolean attribute: true when the value holds "true" in any letter case.
inline bool IsTrueWord(const String& Value) {
  return LowerAscii(Value).find(u"true") != String::npos;
}

/// The attributes of an element's attribute text, read once: what
/// XMLAttributeValue gives for each name, without scanning the text again
/// for every name. Pairs are read with NextXMLAttribute up to the first
/// malformed one; of repeated names the first counts.
class TAttributeList {
 public:
  explicit TAttributeList(const String& Attributes) {
    int32_t pos = 1;
    String name;
    String value;
    while (NextXMLAttribute(Attributes, pos, name, value) == 0) {
      FPairs.emplace_back(LowerAscii(name), std::move(value));
      value = String();
    }
  }

  /// Value of the attribute LowerName (ASCII, lower case, no blanks at
  /// either end); empty when absent.
  const String& Value(std::string_view LowerName) const {
    for (const auto& [name, value] : FPairs) {
      if (name.size() == LowerName.size() &&
          std::equal(name.begin(), name.end(), LowerName.begin(),
                     [](char16_t n, char c) { return n == static_cast<unsigned char>(c); })) {
        return value;
      }
    }
    static const String absent;
    return absent;
  }

 private:
  std::vector<std::pair<String, String>> FPairs;
};

/// Integer attribute LowerName (0 when absent).
inline int32_t IntAttribute(const TAttributeList& Attributes, std::string_view LowerName) {
  int32_t pos = 1;
  return ParseIntAt(Attributes.Value(LowerName), pos);
}

/// Appends the attribute ' Name="Value"' to Line.
inline void PutAttribute(String& Line, std::u16string_view Name, const String& Value) {
  Line += u' ';
  Line.append(Name);
  Line.append(u"=\"");
  Line += Value;
  Line += u'"';
}

/// Why Value cannot be an attribute of an element line and be read back,
/// empty when it can. Beyond what no attribute may hold, the tag reader turns
/// a tab into a blank and breaks a tag off at a less-than sign.
inline String ElementTextReason(const String& Value) {
  String reason = UnwritableAttributeReason(Value);
  if (reason.empty() && Value.find(u'\t') != String::npos) reason = u"a tab";
  if (reason.empty() && Value.find(u'<') != String::npos) reason = u"a less-than sign";
  return reason;
}

/// Calls Element(attributes) for each tag of index ElementTag that Source
/// gives until the tag EndTag, "/geomap" or the end of the input.
template <typename TFunc>
void ReadElements(calib_detail::TXMLSource& Source, int32_t EndTag, int32_t ElementTag,
                  TFunc Element) {
  String attributes;
  String content;
  for (;;) {
    const int32_t tag = Source.NextTag(attributes, content);
    if (tag == EndTag || tag == 1 || tag == XMLTagHighestIndex) return;
    if (tag == ElementTag) Element(attributes);
  }
}

}  // namespace zyl::lmxml_detail
