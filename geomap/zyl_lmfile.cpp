// Landmark XML files: the "gmlandmarks" data set, one "landmark" element per
// line with every field of the record as an attribute.
//
// The writer gives each field in a form the reader restores exactly: floats
// in their shortest round-trip form, colours as 8 hexadecimal digits, the
// time to the nearest second (the file holds whole seconds). What the file
// cannot carry is refused before anything is written: texts holding a
// double quote, a line break, a control character, a tab or a less-than
// sign, font names too long for the tag reader, floats that are not finite,
// times outside the years 1 to 9999.
// Kinds and font styles outside their enumerations come back as lmCross and
// without the extra style bits.
// LoadLandMarks reads files in the writer's form with the byte scanner of
// zyl_lmfastread.cpp and anything else with the text file reader; both give
// the same landmarks.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "geomap/zyl_landmarks.h"
#include "geomap/zyl_lmfastread_detail.h"
#include "geomap/zyl_lmxml_detail.h"
#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_encoding.h"
#include "support/zyl_math1.h"
#include "support/zyl_streams.h"

namespace zyl {

using namespace lmxml_detail;
using lmfast_detail::kStyleOrder;

namespace {

// Indexes in XMLTagList.
constexpr int32_t kTagEndLandmarks = 6;
constexpr int32_t kTagLandmark = 7;

String FloatText(double Value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return String(buf, r.ptr);
}

String StylesText(TFontStyles Styles) {
  String text;
  for (const TFontStyle style : kStyleOrder) text += (Styles & style) != 0 ? u'1' : u'0';
  return text;
}

// Parts of Time rounded to the nearest second (the last second of the year
// 9999 is not rounded up); false outside the years 1 to 9999 and for values
// that are not finite.
bool SecondParts(TDateTime Time, TDateTimeParts& Parts) {
  if (!std::isfinite(Time)) return false;
  Parts = DecodeDateTime(Time);
  TDateTime check = 0;
  // The decoder gives 1899-12-30 for values beyond its range.
  if (!TryEncodeDateTime(Parts, check) || std::fabs(check - Time) > 1) return false;
  const bool roundUp = Parts.MilliSecond >= 500;
  Parts.MilliSecond = 0;
  if (!roundUp) return true;
  TDateTime whole = 0;
  TDateTimeParts next = Parts;
  if (++next.Second == 60) {
    next.Second = 0;
    if (++next.Minute == 60) {
      next.Minute = 0;
      if (++next.Hour == 24) {
        next.Hour = 0;
        // Whole days count up on either side of 1899-12-30.
        const TDateTimeParts day = DecodeDateTime(EncodeDate(next.Year, next.Month, next.Day) + 1);
        next.Year = day.Year;
        next.Month = day.Month;
        next.Day = day.Day;
        if (!TryEncodeDateTime(next, whole)) return true;  // past 9999-12-31
      }
    }
  }
  Parts = next;
  return true;
}

String TimeText(const TDateTimeParts& p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", static_cast<int>(p.Year),
                static_cast<int>(p.Month), static_cast<int>(p.Day), static_cast<int>(p.Hour),
                static_cast<int>(p.Minute), static_cast<int>(p.Second));
  return Utf8ToString(buf);
}

// Why landmark L cannot be written, or empty.
String UnwritableReason(const TLandMark& L) {
  const std::pair<const char16_t*, String> texts[] = {{u"identifier", L.Identifier.ToString()},
                                                      {u"caption", L.Caption.Text.ToString()},
                                                      {u"caption font name", L.Caption.FontName}};
  for (const auto& [what, text] : texts) {
    const String reason = ElementTextReason(text);
    if (!reason.empty()) return String(u"the ") + what + u" holds " + reason;
  }
  // The tag reader cuts an element's text at MaxTagTextLength; the other
  // attributes take far fewer than 1024 characters.
  if (L.Caption.FontName.size() > MaxTagTextLength - 1024) {
    return u"the caption font name is too long";
  }
  const std::pair<const char16_t*, double> numbers[] = {
      {u"latitude", L.Latitude}, {u"longitude", L.Longitude}, {u"altitude", L.Altitude}};
  for (const auto& [what, value] : numbers) {
    if (!std::isfinite(value)) return String(u"the ") + what + u" is not a finite number";
  }
  TDateTimeParts parts;
  if (!SecondParts(L.Time, parts)) return u"the time lies outside the years 1 to 9999";
  return String();
}

// Why List cannot be written as the set DataID (the error text), or empty.
String WriteRefusal(const TLandMarkList& List, const String& DataID) {
  const String prefix = u"cannot write the landmarks: ";
  const String reason = UnwritableAttributeReason(DataID);
  if (!reason.empty()) return prefix + u"the identifier holds " + reason;
  for (int32_t i = 1; i <= List.NumLandMarks(); ++i) {
    const String why = UnwritableReason(List.LandMark(i));
    if (!why.empty()) return prefix + u"landmark " + DecimalText(i) + u": " + why;
  }
  return String();
}

String LandmarkLine(const TLandMark& L) {
  const TSymbolProperties& s = L.SymbolProps;
  const TLMTextProperties& c = L.Caption;
  TDateTimeParts time;
  SecondParts(L.Time, time);
  String line = u"<landmark";
  PutAttribute(line, u"lat", FloatText(L.Latitude));
  PutAttribute(line, u"long", FloatText(L.Longitude));
  PutAttribute(line, u"alti", FloatText(L.Altitude));
  PutAttribute(line, u"class", DecimalText(L.ClassFlag));
  PutAttribute(line, u"usertag", DecimalText(L.Tag));
  PutAttribute(line, u"colorfg", Hex(s.FGColor, 8));
  PutAttribute(line, u"colorbg", Hex(s.BGColor, 8));
  PutAttribute(line, u"size", DecimalText(s.Size));
  PutAttribute(line, u"transp", BoolWord(s.Transparent, 0));
  PutAttribute(line, u"dir", DecimalText(s.Direction));
  PutAttribute(line, u"leng", DecimalText(s.Length));
  PutAttribute(line, u"element", KindName(s.Kind));
  PutAttribute(line, u"id", L.Identifier.ToString());
  PutAttribute(line, u"date", TimeText(time));
  PutAttribute(line, u"captext", c.Text.ToString());
  PutAttribute(line, u"capsize", DecimalText(c.Size));
  PutAttribute(line, u"capfnm", c.FontName);
  PutAttribute(line, u"capfgcol", Hex(c.FGColor, 8));
  PutAttribute(line, u"capbgcol", Hex(c.BGColor, 8));
  PutAttribute(line, u"captransp", BoolWord(c.Transparent, 0));
  PutAttribute(line, u"capdir", DecimalText(c.Direction));
  PutAttribute(line, u"capdx", DecimalText(c.dx));
  PutAttribute(line, u"capdy", DecimalText(c.dy));
  PutAttribute(line, u"caphal", DecimalText(c.HAlignment));
  PutAttribute(line, u"capval", DecimalText(c.VAlignment));
  PutAttribute(line, u"capfst", StylesText(c.FontStyles));
  line.append(u" />");
  return line;
}

// The values of one tag's attribute text, converted by the general routines.
struct TTextValues {
  const TAttributeList& List;

  const String& Text(lmfast_detail::TLmAttribute a) const {
    return List.Value(lmfast_detail::kLmAttributeNames[a]);
  }
  double Float(lmfast_detail::TLmAttribute a) const {
    int32_t pos = 1;
    return ParseFloatAt(Text(a), true, 3, pos);
  }
  int32_t Int(lmfast_detail::TLmAttribute a) const {
    int32_t pos = 1;
    return ParseIntAt(Text(a), pos);
  }
  uint32_t Hex(lmfast_detail::TLmAttribute a) const { return ScanHex(Text(a)); }
  bool Bool(lmfast_detail::TLmAttribute a) const { return IsTrueWord(Text(a)); }
  TLandMarkElement Kind(lmfast_detail::TLmAttribute a) const { return KindFromName(Text(a)); }
  TDateTime Date(lmfast_detail::TLmAttribute a) const {
    int32_t errorPos = 0;
    return ScanDateTime(Text(a), u"yyyymmddHHMMSS", lanEnglish, errorPos);
  }
  TFontStyles Styles(lmfast_detail::TLmAttribute a) const {
    return lmfast_detail::StylesFromText(Text(a));
  }
};

TLandMark LandmarkFromAttributes(const String& Attributes) {
  const TAttributeList list(Attributes);
  TTextValues values{list};
  return lmfast_detail::BuildLandmark(values);
}

}  // namespace

bool TLandMarkList::LoadLandMarks(const String& FName, const String& DataID) {
  TTextFile file;
  try {
    file.Reset(FName);
  } catch (const EInOutError&) {
    return false;
  }
  // The byte scanner first; what it declines (a file not in the writer's
  // form, or a read error) the text file reader reads from the start.
  lmfast_detail::TFastRead result = lmfast_detail::TFastRead::Declined;
  try {
    TFileStream stream(FName, fmOpenRead);
    result = lmfast_detail::FastReadLandmarks(
        stream, DataID,
        [this] {
          FNumLandMarks = 0;
          FHighLM = 0;
          ShrinkIfEmpty();
        },
        [this](const TLandMark& L) { Append(L); });
  } catch (const EInOutError&) {
  }
  const bool found = result == lmfast_detail::TFastRead::Declined
                         ? ReadLandMarksFromOpenXMLFile(file, DataID)
                         : result == lmfast_detail::TFastRead::Read;
  file.Close();
  Repaint();
  return found;
}

bool TLandMarkList::ReadLandMarksFromOpenXMLFile(TTextFile& File, const String& DataID) {
  calib_detail::TFileSource source(File);
  calib_detail::THeaderLine header;
  if (!calib_detail::FindHeaderLine(source, u"gmlandmarks", DataID, header)) return false;
  FNumLandMarks = 0;
  FHighLM = 0;
  ShrinkIfEmpty();
  // Appended as by an addition, without events.
  ReadElements(source, kTagEndLandmarks, kTagLandmark,
               [this](const String& Attributes) { Append(LandmarkFromAttributes(Attributes)); });
  return true;
}

void TLandMarkList::SaveLandmarks(const String& FileName, const String& DataID) {
  // A refusal comes before the file is created or truncated.
  const String refusal = WriteRefusal(*this, DataID);
  if (!refusal.empty()) Error(refusal);
  TTextFile file;
  file.Rewrite(FileName);
  WriteLandMarksToOpenXMLFile(file, true, DataID);
  file.Close();
}

void TLandMarkList::WriteLandMarksToOpenXMLFile(TTextFile& File, bool WriteHeader,
                                                const String& DataID) const {
  const String refusal = WriteRefusal(*this, DataID);
  if (!refusal.empty()) Error(refusal);
  if (WriteHeader) File.WriteLn(u"<?xml version=\"1.0\"?>");
  File.WriteLn(String());
  File.WriteLn(u"<!-- TGeoMap Landmarks / ZYL Component Suite -->");
  File.WriteLn(u"<gmlandmarks sig=\"ZOZURirev\" vers=\"1.0\" id=\"" + DataID + u"\">");
  for (int32_t i = 1; i <= FNumLandMarks; ++i) File.WriteLn(LandmarkLine(LandMark(i)));
  File.WriteLn(u"</gmlandmarks>");
}

}  // namespace zyl
