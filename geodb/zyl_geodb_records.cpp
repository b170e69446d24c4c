// Free functions of the database module: record helpers, the hemisphere
// formatting of coordinates and reading a database's system data.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "geodb/zyl_geodb_detail.h"
#include "geodb/zyl_geodb_records.h"
#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_stream.h"
#include "support/zyl_filesys.h"
#include "support/zyl_math1.h"

namespace zyl {

const String GDB_ITEMNAMES[9] = {u"Border", u"Town",  u"City", u"Lake",     u"River",
                                 u"Road",   u"Route", u"BLOB", u"Undefined"};

bool IsPolygonKind(TgdbItem Kind) noexcept {
  switch (Kind) {
    case gitBorder:
    case gitCity:
    case gitLake:
    case gitRiver:
    case gitRoad:
    case gitRoute:
      return true;
    default:
      return false;
  }
}

void ClearGdbData(TgdbData& Data) {
  Data.Name.Len = 0;
  std::memset(Data.Name.Data, ' ', sizeof Data.Name.Data);
  Data.BlobOffset = -1;
  Data.ItemId = 0;
  Data.ClassFlag = 0;
  Data.Tag = 0;
  Data.ItemKind = gitUndefined;
  Data.Closed = 0;
  Data.Date = Now();
  Data.StateFlag = 0;
  Data.LatLow = 0;
  Data.LatHigh = 0;
  Data.LongLow = 0;
  Data.LongHigh = 0;
  Data.Altitude = 0;
}

void ClearMetaInfo(TMetaInfo& MetaInfo) {
  MetaInfo.Keywords.Len = 0;
  MetaInfo.Caption.Len = 0;
  MetaInfo.FilePath.Len = 0;
  MetaInfo.Descriptor.Len = 0;
  MetaInfo.Comment.Len = 0;
}

TSCoords ExtractLocation(const TgdbData& Data) { return TSCoords{Data.LatLow, Data.LongLow}; }

namespace {
String Hemisphere(double Value, double Limit, TDegreeFormat Format, int32_t Precision,
                  const char16_t* Negative, const char16_t* Positive) {
  // NaN is kept out of the formatter; it reads as 0.
  const double v = std::isnan(Value) ? 0.0 : std::clamp(Value, -Limit, Limit);
  return DegreeToStr(std::fabs(v), Format, Precision) + (v < 0 ? Negative : Positive);
}
}  // namespace

String GeoLatitude(double Latitude, TDegreeFormat Format, int32_t Precision) {
  return Hemisphere(Latitude, 90.0, Format, Precision, u" S", u" N");
}

String GeoLongitude(double Longitude, TDegreeFormat Format, int32_t Precision) {
  return Hemisphere(Longitude, 180.0, Format, Precision, u" W", u" E");
}

TgdbSystemData ReadSystemInformation(const String& FileName) {
  const String name = StripExtension(FileName) + geodb_detail::kDataExt;
  TFileStream f(name, fmOpenRead);
  if (f.Size() < geodb_detail::kSystemDataSize) {
    throw EInOutError(u"Data file \"" + name + u"\" is shorter than 260 bytes", EIO, name);
  }
  TgdbSystemData sd;
  f.ReadBuffer(&sd, geodb_detail::kSystemDataSize);
  return sd;
}

}  // namespace zyl
