#include "viewer_errors.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "geomap/zyl_geomap.h"

namespace zylviewer {

namespace {

int64_t gMaxImagePixels = zyl::TGeoMap::DefaultMaxMapImagePixels;

// A picture is held with 4 bytes per pixel.
constexpr double kBytesPerPixel = 4;

QString Megapixels(double Pixels) {
  return QLocale::c().toString(Pixels / 1e6, 'f', Pixels < 1e7 ? 1 : 0);
}

}  // namespace

int64_t MaxImagePixels() { return gMaxImagePixels; }

void SetMaxImagePixels(int64_t Pixels) { gMaxImagePixels = Pixels < 1 ? 1 : Pixels; }

bool ParsePixelCount(const QString& Text, int64_t& Pixels) {
  static const QRegularExpression pattern(
      QStringLiteral("^([0-9]{1,15})$|^([0-9]{1,6}(\\.[0-9]+)?)[mM]$"));
  const QRegularExpressionMatch m = pattern.match(Text);
  if (!m.hasMatch()) return false;
  const int64_t value = m.captured(1).isEmpty() ? std::llround(m.captured(2).toDouble() * 1e6)
                                                : m.captured(1).toLongLong();
  if (value < 1) return false;
  Pixels = value;
  return true;
}

QString ErrorMessage(const std::exception& Error) {
  const auto* large = dynamic_cast<const zyl::EZYLMapImageTooLarge*>(&Error);
  if (large == nullptr) return QString::fromUtf8(Error.what());
  const double pixels = double(large->Width()) * large->Height();
  const QString file =
      large->ImageFile().empty()
          ? QStringLiteral("The map image")
          : QStringLiteral("Map image \"%1\"").arg(QString::fromStdU16String(large->ImageFile()));
  return QStringLiteral(
             "%1 has %2 x %3 pixels (%4 megapixels), more than the limit of %5 megapixels. "
             "Raise the limit with View > Map image size limit (about %6 MB of memory for this "
             "image), or start the viewer with --max-pixels %7.")
      .arg(file)
      .arg(large->Width())
      .arg(large->Height())
      .arg(Megapixels(pixels), Megapixels(double(large->Limit())))
      .arg(std::ceil(pixels * kBytesPerPixel / (1 << 20)), 0, 'f', 0)
      .arg(static_cast<qlonglong>(std::ceil(pixels)));
}

}  // namespace zylviewer
