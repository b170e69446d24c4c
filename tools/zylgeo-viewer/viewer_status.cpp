/*
 * Builds the viewer's status texts. PositionStatus maps a control point to map-image pixels. When
 * that point lies inside the image and the calibration yields finite coordinates, it adds
 * latitude, longitude and UTM. MapStatus names the current map, from its caption or else a file
 * name, and appends the calibrated resolution when that is usable.
 */
#include "viewer_status.h"

#include <QFileInfo>
#include <cmath>

#include "geobasics/zyl_geobasics.h"

namespace zylviewer {

QString PositionStatus(const zyl::TGeoMap& View, int32_t X, int32_t Y) {
  if (View.MapImgWidth() == 0) return QStringLiteral("no map");
  const zyl::TPoint p = View.ControlToMapImage(zyl::TPoint{X, Y});
  const QString pixel = QStringLiteral("pixel %1, %2").arg(p.X).arg(p.Y);
  const QString outside = QStringLiteral("outside the map   ") + pixel;
  // Half-open bounds: with an image 2000 pixels wide, X 1999 is inside and X 2000 is outside.
  if (p.X < 0 || p.Y < 0 || p.X >= View.MapImgWidth() || p.Y >= View.MapImgHeight()) return outside;
  bool validLat = false, validLong = false;
  const double lat = View.CalcLatitude(p, validLat);
  const double lon = View.CalcLongitude(p, validLong);
  // An invalid or non-finite coordinate still shows the pixel, labelled as outside.
  if (!validLat || !validLong || !std::isfinite(lat) || !std::isfinite(lon)) return outside;
  int32_t zone = 0;
  double easting = 0, northing = 0;
  zyl::LatLongToUTM(lat, lon, View.CalibData().Ellipsoid, zone, easting, northing);
  // Magnitudes are printed with hemisphere letters, so latitude -12.3 shows as "12.30000° S". The
  // same letter follows the UTM zone.
  const QChar ns = lat < 0 ? QLatin1Char('S') : QLatin1Char('N');
  return QStringLiteral("%1° %2  %3° %4   UTM %5%6 %7 E %8 N   ")
             .arg(std::abs(lat), 0, 'f', 5)
             .arg(ns)
             .arg(std::abs(lon), 0, 'f', 5)
             .arg(lon < 0 ? QLatin1Char('W') : QLatin1Char('E'))
             .arg(zone)
             .arg(ns)
             .arg(easting, 0, 'f', 0)
             .arg(northing, 0, 'f', 0) +
         pixel;
}

QString MapStatus(const zyl::TGeoAtlas& Atlas) {
  const zyl::TGeoMap& View = *Atlas.CurrentMap();
  if (View.MapImgWidth() == 0) return QStringLiteral("no map");
  QString name = QString::fromStdU16String(View.Caption());
  if (name.isEmpty()) {
    const int32_t selected = Atlas.MapSelector()->ItemIndex() + 1;
    // ItemIndex -1, meaning nothing is selected, gives 0 here, so the name falls back to the
    // view's image file. Only the file name part is shown.
    const zyl::String file = selected >= 1 ? Atlas.Maps(selected).MapFName : View.MapImgFile();
    name = QFileInfo(QString::fromStdU16String(file)).fileName();
  }
  const double resolution = View.CalibData().Resolution;
  // A zero, negative, NaN or infinite resolution leaves the name alone. NaN fails the > 0 test.
  if (!(resolution > 0) || !std::isfinite(resolution)) return name;
  return QStringLiteral("%1  %2 m/pixel")
      .arg(name)
      .arg(resolution, 0, 'f', resolution < 10 ? 2 : 1);
}

}  // namespace zylviewer
