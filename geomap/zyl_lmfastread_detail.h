// Reading a landmark file fast: a byte scanner for the lines the writer
// produces, which declines everything else to the general reader. Both build
// a landmark from its 26 attributes with BuildLandmark, so they can differ
// only in how they find and convert the values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "geomap/zyl_geomaptypes.h"
#include "geomap/zyl_lmxml_detail.h"
#include "platform/rtl/zyl_stream.h"

namespace zyl::lmfast_detail {

/// The attributes of a landmark element, in the order the writer puts them.
enum TLmAttribute : uint8_t {
  laLat,
  laLong,
  laAlti,
  laClass,
  laUserTag,
  laColorFG,
  laColorBG,
  laSize,
  laTransp,
  laDir,
  laLeng,
  laElement,
  laId,
  laDate,
  laCapText,
  laCapSize,
  laCapFontName,
  laCapFG,
  laCapBG,
  laCapTransp,
  laCapDir,
  laCapDx,
  laCapDy,
  laCapHAl,
  laCapVAl,
  laCapStyles,
  laCount
};

/// Names of the attributes (lower case), indexed by TLmAttribute.
inline constexpr std::string_view kLmAttributeNames[laCount] = {
    "lat",     "long",    "alti",   "class",    "usertag",  "colorfg",   "colorbg",
    "size",    "transp",  "dir",    "leng",     "element",  "id",        "date",
    "captext", "capsize", "capfnm", "capfgcol", "capbgcol", "captransp", "capdir",
    "capdx",   "capdy",   "caphal", "capval",   "capfst"};

/// Styles of the four flags "1"/"0" of a capfst value (bold, italic,
/// underline, strike-out); other characters and missing flags count as "0".
inline constexpr TFontStyle kStyleOrder[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
inline TFontStyles StylesFromText(const String& Text) {
  TFontStyles styles = 0;
  for (std::size_t i = 0; i < 4 && i < Text.size(); ++i) {
    if (Text[i] == u'1') styles |= kStyleOrder[i];
  }
  return styles;
}

/// The landmark whose attribute values Values gives: Values.Float(a),
/// Int(a), Hex(a), Bool(a), Kind(a), Date(a), Styles(a) and Text(a) convert
/// the value of attribute a (an absent attribute as an empty value).
template <typename TValues>
TLandMark BuildLandmark(TValues& Values) {
  TLandMark L;
  L.Latitude = Values.Float(laLat);
  L.Longitude = Values.Float(laLong);
  L.Altitude = Values.Float(laAlti);
  L.ClassFlag = static_cast<uint8_t>(Values.Int(laClass));
  L.Tag = Values.Int(laUserTag);
  TSymbolProperties& s = L.SymbolProps;
  s.FGColor = Values.Hex(laColorFG);
  s.BGColor = Values.Hex(laColorBG);
  s.Size = Values.Int(laSize);
  s.Transparent = Values.Bool(laTransp);
  s.Direction = Values.Int(laDir);
  s.Length = Values.Int(laLeng);
  s.Kind = Values.Kind(laElement);
  L.Identifier = Values.Text(laId);
  L.Time = Values.Date(laDate);
  TLMTextProperties& c = L.Caption;
  c.Text = Values.Text(laCapText);
  c.Size = Values.Int(laCapSize);
  c.FontName = Values.Text(laCapFontName);
  c.FGColor = Values.Hex(laCapFG);
  c.BGColor = Values.Hex(laCapBG);
  c.Transparent = Values.Bool(laCapTransp);
  c.Direction = Values.Int(laCapDir);
  c.dx = Values.Int(laCapDx);
  c.dy = Values.Int(laCapDy);
  c.HAlignment = static_cast<TAlignment>(static_cast<uint8_t>(Values.Int(laCapHAl)));
  c.VAlignment = static_cast<TVerticalAlignment>(static_cast<uint8_t>(Values.Int(laCapVAl)));
  c.FontStyles = Values.Styles(laCapStyles);
  return L;
}

/// Bytes the scanner reads at a time (a line longer than that is read in
/// several chunks; small values serve the tests).
inline constexpr std::size_t kFastReadChunk = 256 * 1024;

enum class TFastRead {
  Read,      ///< the set was found and read
  NotFound,  ///< no header line of the set
  Declined   ///< the bytes hold something the scanner does not take exactly
};

/// Reads the set DataID from Stream (from its position; it is read in
/// chunks, and left at an unspecified position) with the byte scanner:
/// calls Clear() when the set's header line is found, then Add(landmark) for
/// each landmark in order. Read and NotFound are exactly what the general
/// reader gives for the same bytes (the landmarks bit-equal). On Declined,
/// landmarks may have been added already: the caller discards them and runs
/// the general reader, which finds the same header line and clears again.
/// The scanner takes landmark tags "<landmark" ... "/>" holding name="value"
/// pairs between single or repeated blanks (names ASCII, each at most once;
/// values free of tabs, line breaks and '<'; numbers, colours and the date in
/// the forms the writer gives), any text between tags, and "</gmlandmarks>"
/// or the end of the bytes as the end of the set. Comments, other tags, odd
/// syntax, tags spanning lines, lines as long as MaxTagTextLength and read
/// errors are declined.
TFastRead FastReadLandmarks(TStream& Stream, const String& DataID,
                            const std::function<void()>& Clear,
                            const std::function<void(const TLandMark&)>& Add,
                            std::size_t ChunkSize = kFastReadChunk);

}  // namespace zyl::lmfast_detail
