// Calibration XML files: the writer (text file and stream forms), the reader
// of TGeoCalibration and the record parser ParseCalibData.
//
// The readers never write beyond the record: a set declaring or holding more
// lines, points per line or calibration points than the record's capacity
// raises the count-mismatch error. Corner groups beyond the fourth are
// ignored.
#include <charconv>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "geomap/zyl_caldata.h"
#include "geomap/zyl_calfile_detail.h"
#include "geomap/zyl_calibration.h"
#include "geomap/zyl_xmltext.h"
#include "support/zyl_streams.h"
#include "support/zyl_stringl.h"

namespace zyl {

namespace calib_detail {

// Eof is checked first, so an exhausted file yields false instead of an empty line.
bool TFileSource::ReadLine(String& Line) {
  if (FFile.Eof()) return false;
  FFile.ReadLn(Line);
  return true;
}

// The tag numbers that ReadCalTags switches on are indices into XMLTagList.
int32_t TFileSource::NextTag(String& Attributes, String& Content) {
  return ReadNextTagInTextFile(FFile, XMLTagList, XMLTagHighestIndex, Attributes, Content);
}

// Once ReadStreamLine sets FAtEnd, later calls return false without touching the stream.
bool TStreamSource::ReadLine(String& Line) {
  if (FAtEnd || FStream == nullptr) return false;
  Line = ReadStreamLine(FStream, FAtEnd, 0);
  // A last line without line end still counts; an empty tail does not.
  return !(FAtEnd && Line.empty());
}

int32_t TStreamSource::NextTag(String& Attributes, String& Content) {
  return ReadNextTagInStream(FStream, XMLTagList, XMLTagHighestIndex, Attributes, Content);
}

// The header line consumed here leaves the source positioned for NextTag. A header needs both the
// root tag and the lower-cased signature that the writer puts in sig. Non-matching lines are
// consumed and lost.
bool FindHeaderLine(TXMLSource& Source, const String& Root, const String& DataID,
                    THeaderLine& Header) {
  // Only lower-cased: header identifiers are read trimmed, so a request with
  // a blank at either end matches no set (the writers write the identifier
  // as given).
  const String wanted = LowerAscii(DataID);
  const String tag = u"<" + Root;
  String line;
  while (Source.ReadLine(line)) {
    const String lower = LowerAscii(line);
    if (lower.find(tag) == String::npos || lower.find(u"zozurirev") == String::npos) continue;
    THeaderLine candidate{line, lower};
    bool present = false;
    const String id = HeaderAttribute(candidate, u"id=", true, present);
    // With an empty DataID, the first header line wins, even one without an id.
    if (DataID.empty() || id == wanted) {
      Header = std::move(candidate);
      return true;
    }
  }
  return false;
}

// Offsets found in Lower are applied to Line as well, which relies on lower-casing keeping every
// character in place. For `id="a map=x" map="M.png"` and the name "map=", the quoted occurrence is
// skipped and "M.png" is returned with its case kept.
String HeaderAttribute(const THeaderLine& Header, const String& Name, bool FromLower,
                       bool& Present) {
  Present = false;
  const String& lower = Header.Lower;
  // The name counts only outside quoted values, so that an identifier
  // holding "map=" is not taken for the map attribute.
  std::size_t at = String::npos;
  bool quoted = false;
  for (std::size_t i = 0; i < lower.size() && at == String::npos; ++i) {
    if (lower[i] == u'"') {
      quoted = !quoted;
    } else if (!quoted && lower.compare(i, Name.size(), Name) == 0) {
      at = i;
    }
  }
  // A missing name, opening quote or closing quote gives an empty text with Present false.
  if (at == String::npos) return String();
  const std::size_t open = lower.find(u'"', at + Name.size());
  if (open == String::npos) return String();
  const std::size_t close = lower.find(u'"', open + 1);
  if (close == String::npos) return String();
  Present = true;
  const String& text = FromLower ? Header.Lower : Header.Line;
  return TrimBlanks(text.substr(open + 1, close - open - 1));
}

// For `type="parallel"`, the name is at 1 and the quote at 6, so the result is 7.
int32_t AttributeValuePos(const String& Attributes, const String& Name) {
  const int32_t p = PosOfNth(Name, Attributes, 1, true, 1);
  if (p == 0) return 0;
  const int32_t open = PosOfNth(u"\"", Attributes, p, false, 1);
  return open == 0 ? 0 : open + 1;
}

void CheckHeaderTexts(const String& Prefix, const String& DataID, const String& MapFName,
                      const String& Caption) {
  const std::pair<const char16_t*, const String*> texts[] = {
      {u"identifier", &DataID}, {u"map name", &MapFName}, {u"caption", &Caption}};
  // Texts are checked in this order, and the first unwritable one raises; an empty reason means
  // writable.
  for (const auto& [what, text] : texts) {
    const String reason = UnwritableAttributeReason(*text);
    if (!reason.empty()) {
      throw EZYLGeoMapError(Prefix + u"cannot write the calibration: the " + what + u" holds " +
                            reason);
    }
  }
}

}  // namespace calib_detail

using namespace calib_detail;

namespace {

// to_string yields only ASCII digits and '-', so widening byte by byte is exact.
String IntText(int64_t v) {
  const std::string s = std::to_string(v);
  return String(s.begin(), s.end());
}

// Shortest general form of up to 15 significant digits, point as separator.
String LineValueText(double v) {
  char buf[64];
  // to_chars ignores the locale, so the separator is always a point. 45.5 gives "45.5"; 1e20 gives
  // "1e+20".
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return String(buf, r.ptr);
}

constexpr char16_t kQ = u'"';

// Appends the point group "[v1,v2,...] " to Line (in place: plain '+'
// chains of literals and strings trip a false -Wrestrict of g++ 12).
void PutGroup(String& Line, std::initializer_list<std::u16string_view> Values) {
  // Values {"1","2"} append "[1,2] ".
  char16_t sep = u'[';
  for (const std::u16string_view v : Values) {
    Line += sep;
    Line.append(v);
    sep = u',';
  }
  Line.append(u"] ");
}

// One data set, to a text file (FileForm) or a stream.
void WriteCalSet(const std::function<void(const String&)>& WriteLn, bool FileForm, bool WriteHeader,
                 const String& DataID, const TCalibData& D, TCalibModel Model) {
  // Model values beyond cmUndefined are written under cmUndefined's name.
  const String model = CalibModelNames[Model <= cmUndefined ? Model : cmUndefined];
  // The file form writes the declaration only on request, so further sets can follow in the same
  // file. The stream form always writes it.
  if (WriteHeader || !FileForm) WriteLn(u"<?xml version=\"1.0\"?>");
  WriteLn(String());
  WriteLn(u"<!-- TGeoMap Calibration / ZYL Component Suite -->");
  // Texts go in unescaped. Both public writers run CheckHeaderTexts first, so the quote-delimited
  // reader gets them back.
  WriteLn(u"<geomap sig=\"ZOZURirev\" vers=\"1.0\" id=\"" + DataID + u"\" model=\"" + model +
          u"\" map=\"" + D.MapFName + u"\" caption=\"" + D.Caption + u"\">");
  WriteLn(u"<corners>");
  String line;
  // Each corner is written latitude first. The reader takes the text before the comma as latitude.
  for (const TCoords& c : D.Corners) {
    PutGroup(line, {FormatFixed(1, 5, c.Latit), FormatFixed(1, 5, c.Longit)});
  }
  WriteLn(line);
  WriteLn(u"</corners>");
  // The file form omits a non-positive resolution, and calquads when there are none; the stream
  // form always writes both. The stream form writes no UTM or ellipsoid tags at all.
  if (D.Resolution > 0 || !FileForm) {
    WriteLn(u"<resolution>" + FormatFixed(1, 3, D.Resolution) + u"</resolution>");
  }
  if (FileForm) {
    // Zones outside 1..60 are not written, so a reader keeps its previous zone.
    if (D.UTMZone >= 1 && D.UTMZone <= 60) {
      WriteLn(u"<utmzone>" + IntText(D.UTMZone) + u"</utmzone>");
      WriteLn(u"<utmsouth>" + BoolWord(D.UTMSouth, 0) + u"</utmsouth>");
    }
    const int e = D.Ellipsoid < GeoEllipsoidCount ? D.Ellipsoid : gelWGS84;
    WriteLn(u"<ellipsoid>" + GeoEllipsoidId[e] + u"</ellipsoid>");
  }
  // Counts are clamped to the capacities, and the clamped n is written as npoints, so the group
  // count always matches what the reader checks.
  const int32_t lines = std::clamp(D.NumCalLines, 0, MaxCalLines);
  for (int32_t k = 1; k <= lines; ++k) {
    const TCalibLine& cl = D.CalLines[k];
    const int32_t n = std::clamp(cl.NumPoints, 0, MaxPointsPerCalLine);
    // Any line type other than gtlParallel is written as meridian.
    WriteLn(String(u"<calline type=\"") + (cl.LineType == gtlParallel ? u"parallel" : u"meridian") +
            kQ + u" value=\"" + LineValueText(cl.LineValue) + kQ + u" npoints=\"" + IntText(n) +
            u"\">");
    line.clear();
    for (int32_t i = 1; i <= n; ++i) {
      PutGroup(line, {IntText(cl.CalPoints[i].X), IntText(cl.CalPoints[i].Y)});
    }
    WriteLn(line);
    WriteLn(u"</calline>");
  }
  const int32_t quads = std::clamp(D.NumCalQuads, 0, MaxCalQuads);
  if (quads > 0 || !FileForm) {
    WriteLn(u"<calquads npoints=\"" + IntText(quads) + u"\">");
    line.clear();
    for (int32_t i = 1; i <= quads; ++i) {
      const TCalQuad& q = D.CalQuads[i];
      PutGroup(line, {FormatFixed(1, 5, q.Latitude), FormatFixed(1, 5, q.Longitude),
                      IntText(q.MapX), IntText(q.MapY)});
    }
    WriteLn(line);
    WriteLn(u"</calquads>");
  }
  WriteLn(u"</geomap>");
}

// The tags of one set after its header line, into D. Prefix starts every
// error message; DropShortLines drops lines declaring fewer than 3 points.
void ReadCalTags(TXMLSource& Source, TCalibData& D, const String& Prefix, bool DropShortLines) {
  const auto mismatch = [&Prefix]() {
    throw EZYLGeoMapError(
        Prefix + u"specified number of calibration points and actual number does not match");
  };
  String attrs;
  String content;
  for (;;) {
    const int32_t tag = Source.NextTag(attrs, content);
    // Tag 1 or the end of input ends the set; tags not handled below are skipped.
    if (tag == 1 || tag == XMLTagHighestIndex) break;
    switch (tag) {
      case 2: {  // calline
        // Checked before the increment, so the 1-based slot never passes MaxCalLines.
        if (D.NumCalLines >= MaxCalLines) mismatch();
        TCalibLine& line = D.CalLines[++D.NumCalLines];
        const int32_t tp = AttributeValuePos(attrs, u"type=");
        String type;
        if (tp != 0) {
          // The type runs up to the next quote, or to the end when none follows. For
          // `type="Meridian"`, tp = 7 and close = 15, so substr(6, 8) gives "meridian" after
          // lower-casing.
          const int32_t close = PosOfNth(u"\"", attrs, tp, true, 1);
          const std::size_t end = close == 0 ? attrs.size() : static_cast<std::size_t>(close - 1);
          type = LowerAscii(attrs.substr(static_cast<std::size_t>(tp - 1),
                                         end - static_cast<std::size_t>(tp - 1)));
        }
        if (type == u"parallel") {
          line.LineType = gtlParallel;
        } else if (type == u"meridian") {
          line.LineType = gtlMeridian;
        } else {
          throw EZYLGeoMapError(Prefix + u"invalid type of graticule line: type=\"" + type + u"\"");
        }
        int32_t pos = AttributeValuePos(attrs, u"value=");
        // A missing value or npoints counts as 0.
        line.LineValue = pos == 0 ? 0 : ParseFloatAt(attrs, true, 3, pos);
        pos = AttributeValuePos(attrs, u"npoints=");
        const int32_t declared = pos == 0 ? 0 : ParseIntAt(attrs, pos);
        if (declared < 0 || declared > MaxPointsPerCalLine) mismatch();
        line.NumPoints = declared;
        int32_t count = 0;
        // The capacity is checked before each store, so extra groups raise instead of writing past
        // CalPoints. x is read from the group start, y from behind its first comma.
        ForEachPointGroup(content, [&](const String& group) {
          if (count >= MaxPointsPerCalLine) mismatch();
          int32_t p = 1;
          const int32_t x = ParseIntAt(group, p);
          p = PosOfNth(u",", group, 1, false, 1) + 1;
          line.CalPoints[++count] = TPoint{x, ParseIntAt(group, p)};
        });
        if (count != declared) mismatch();
        // Dropping only lowers the count. The slot's data stays until the next calline overwrites
        // it. ParseCalibData keeps short lines; TGeoCalibration drops them.
        if (DropShortLines && declared < 3) --D.NumCalLines;
        break;
      }
      case 3: {  // corners
        // Only the first four groups are used. Fewer groups leave the remaining corners as they
        // were. "[48.12345,11.54321]" gives Latit 48.12345 and Longit 11.54321. Without a comma,
        // both values are parsed from the group start.
        int32_t c = 0;
        ForEachPointGroup(content, [&](const String& group) {
          if (c >= 4) return;
          const int32_t comma = PosOfNth(u",", group, 1, false, 1);
          int32_t p = comma + 1;
          D.Corners[static_cast<std::size_t>(c)].Longit = ParseFloatAt(group, true, 3, p);
          const String head =
              comma == 0 ? group : group.substr(0, static_cast<std::size_t>(comma - 1));
          p = 1;
          D.Corners[static_cast<std::size_t>(c)].Latit = ParseFloatAt(head, true, 3, p);
          ++c;
        });
        break;
      }
      case 4: {  // resolution
        int32_t p = 1;
        D.Resolution = ParseFloatAt(content, true, 3, p);
        break;
      }
      case 8: {  // calquads
        int32_t pos = AttributeValuePos(attrs, u"npoints=");
        const int32_t declared = pos == 0 ? 0 : ParseIntAt(attrs, pos);
        if (declared < 0 || declared > MaxCalQuads) mismatch();
        D.NumCalQuads = declared;
        int32_t count = 0;
        // Groups are lat, lon, x, y. Each ++p steps over one character, the comma the writer puts
        // between values.
        ForEachPointGroup(content, [&](const String& group) {
          if (count >= MaxCalQuads) mismatch();
          TCalQuad& q = D.CalQuads[++count];
          int32_t p = 1;
          q.Latitude = ParseFloatAt(group, false, 1, p);
          ++p;
          q.Longitude = ParseFloatAt(group, false, 1, p);
          ++p;
          q.MapX = ParseIntAt(group, p);
          ++p;
          q.MapY = ParseIntAt(group, p);
        });
        if (count != declared) mismatch();
        break;
      }
      case 12: {  // utmzone
        int32_t p = 1;
        // The zone is stored without a range check.
        D.UTMZone = ParseIntAt(content, p);
        break;
      }
      case 13:  // utmsouth
        // Any text other than "true", in any case, gives false.
        D.UTMSouth = LowerAscii(content) == u"true";
        break;
      case 14: {  // ellipsoid; an unknown identifier keeps the ellipsoid
        // StringIx is 1-based, with 0 for no match; index - 1 gives the enumerator.
        const int32_t ix = StringIx(content, GeoEllipsoidId, GeoEllipsoidCount - 1);
        if (ix > 0) D.Ellipsoid = static_cast<TGeoEllipsoid>(ix - 1);
        break;
      }
      default:
        break;
    }
  }
}

// CalData and Model change only once a header is found. MapFName and Caption are assigned even
// when absent from the header, and then become empty. NumCalQuads changes only when a calquads tag
// appears.
bool ParseCalSet(TXMLSource& Source, const String& DataID, TCalibData& CalData,
                 TCalibModel& Model) {
  THeaderLine header;
  if (!FindHeaderLine(Source, u"geomap", DataID, header)) return false;
  Model = cmBiquadraticPn;
  bool present = false;
  const String model = HeaderAttribute(header, u"model=", true, present);
  if (present) {
    const int32_t ix = StringIx(model, CalibModelNames, 6);
    // An unmatched model name gives cmUndefined.
    Model = ix > 0 ? static_cast<TCalibModel>(ix - 1) : cmUndefined;
  }
  CalData.MapFName = HeaderAttribute(header, u"map=", false, present);
  CalData.Caption = HeaderAttribute(header, u"caption=", false, present);
  CalData.NumCalLines = 0;
  ReadCalTags(Source, CalData, u"ParseCalibData: ", false);
  return true;
}

}  // namespace

void WriteRawCalDataToOpenXMLFile(TTextFile& File, bool WriteHeader, const String& DataID,
                                  const TCalibData& CalData, TCalibModel Model) {
  // The check comes before any output, so a refusal leaves File untouched.
  CheckHeaderTexts(u"WriteRawCalDataToOpenXMLFile: ", DataID, CalData.MapFName, CalData.Caption);
  WriteCalSet([&File](const String& s) { File.WriteLn(s); }, true, WriteHeader, DataID, CalData,
              Model);
}

bool ParseCalibData(const String& FName, const String& DataID, TCalibData& CalData,
                    TCalibModel& Model) {
  TTextFile file;
  // Only an open failure of type EInOutError becomes false; parse errors propagate.
  try {
    file.Reset(FName);
  } catch (const EInOutError&) {
    return false;
  }
  TFileSource source(file);
  return ParseCalSet(source, DataID, CalData, Model);
}

bool ParseCalibData(TStream* InStream, const String& DataID, TCalibData& CalData,
                    TCalibModel& Model) {
  if (InStream == nullptr) return false;
  TStreamSource source(InStream);
  return ParseCalSet(source, DataID, CalData, Model);
}

// FSetRead reports a header as found even when the tags below then throw. The model name comes
// from the lower-cased line and must equal an entry of CalibModelNames exactly.
bool TGeoCalibration::ReadCalSet(TXMLSource& Source, const String& DataID) {
  FSetRead = false;
  THeaderLine header;
  if (!FindHeaderLine(Source, u"geomap", DataID, header)) return false;
  FSetRead = true;
  bool present = false;
  FCalibModel = cmUndefined;
  const String model = HeaderAttribute(header, u"model=", true, present);
  for (int m = cmParabolicIp; m < cmUndefined; ++m) {
    if (present && model == CalibModelNames[m]) FCalibModel = static_cast<TCalibModel>(m);
  }
  FCalibData.MapFName = HeaderAttribute(header, u"map=", false, present);
  FCalibData.Caption = HeaderAttribute(header, u"caption=", false, present);
  ClearCalibData();
  ReadCalTags(Source, FCalibData, ComponentPrefix(FOwner.Name), true);
  // The return value is RecalcGratMat's result. The map image is requested and the model refitted
  // regardless of that result.
  const bool usable = RecalcGratMat();
  if (!FCalibData.MapFName.empty()) RequestMapImage(FCalibData.MapFName);
  ModelRefit();
  return usable;
}

bool TGeoCalibration::ReadCalDataFromOpenXMLFile(TTextFile& File, const String& DataID) {
  TFileSource source(File);
  return ReadCalSet(source, DataID);
}

bool TGeoCalibration::LoadCalDataFromXML(const String& FName, const String& DataID) {
  // Reset before opening, so a failed open leaves FSetRead false.
  FSetRead = false;
  TTextFile file;
  try {
    file.Reset(FName);
  } catch (const EInOutError&) {
    return false;
  }
  return ReadCalDataFromOpenXMLFile(file, DataID);
}

bool TGeoCalibration::LoadCalDataFromXML(TStream* InStream, const String& DataID) {
  FSetRead = false;
  if (InStream == nullptr) return false;
  TStreamSource source(InStream);
  return ReadCalSet(source, DataID);
}

String TGeoCalibration::MapNameToWrite(const String& DataID) const {
  // With an image provider, the provider's file name is written instead of the stored one. The
  // check raises before anything is written.
  String map = FOwner.ImageProvider ? MapImgFile() : FCalibData.MapFName;
  CheckHeaderTexts(ComponentPrefix(FOwner.Name), DataID, map, FCalibData.Caption);
  return map;
}

void TGeoCalibration::WriteCalDataToOpenXMLFile(TTextFile& File, bool WriteHeader,
                                                const String& DataID) {
  String map = MapNameToWrite(DataID);
  // Extents and resolution are recomputed first. The written map name then stays in FCalibData.
  CalcExtentsAndResolution();
  FCalibData.MapFName = std::move(map);
  WriteRawCalDataToOpenXMLFile(File, WriteHeader, DataID, FCalibData, FCalibModel);
}

void TGeoCalibration::SaveCalDataAsXML(const String& FileName, const String& DataID) {
  MapNameToWrite(DataID);  // a refusal must come before the file is truncated
  TTextFile file;
  file.Rewrite(FileName);
  WriteCalDataToOpenXMLFile(file, true, DataID);
  file.Close();
}

void TGeoCalibration::SaveCalDataAsXML(TStream* OutStream, const String& DataID) {
  // Unlike the reader, a null stream here raises instead of returning.
  if (OutStream == nullptr) throw EZYLError(u"SaveCalDataAsXML: no stream");
  String map = MapNameToWrite(DataID);
  CalcExtentsAndResolution();
  FCalibData.MapFName = std::move(map);
  WriteCalSet([OutStream](const String& s) { WriteLnStream(OutStream, s); }, false, true, DataID,
              FCalibData, FCalibModel);
}

}  // namespace zyl
