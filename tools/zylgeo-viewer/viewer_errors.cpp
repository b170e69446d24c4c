/*
 * Holds the largest map image size the viewer accepts for this run, parses pixel counts typed for
 * it, and turns library exceptions into text for the user. SetMaxImagePixels stores the limit that
 * MaxImagePixels reads back. ErrorMessage picks out the too-large-image exception and builds its
 * message from the exception's width, height and limit, with a memory estimate at 4 bytes per
 * pixel. Any other exception passes its what() text through unchanged.
 */
#include "viewer_errors.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "geomap/zyl_geomap.h"

namespace zylviewer {

namespace {

// Starts at the library's default. Only SetMaxImagePixels changes it.
int64_t gMaxImagePixels = zyl::TGeoMap::DefaultMaxMapImagePixels;

// A picture is held with 4 bytes per pixel.
constexpr double kBytesPerPixel = 4;

// 72,000,000
QString Count(double Pixels) { return QLocale(QLocale::English).toString(Pixels, 'f', 0); }

}  // namespace

int64_t MaxImagePixels() { return gMaxImagePixels; }

// Clamps to at least 1, so 0 or -5 both store 1.
void SetMaxImagePixels(int64_t Pixels) { gMaxImagePixels = Pixels < 1 ? 1 : Pixels; }

bool ParsePixelCount(const QString& Text, int64_t& Pixels) {
  // Either up to 15 digits of whole pixels, or up to 6 digits with an optional fraction followed
  // by M. No sign is accepted, so negative input fails the match.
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
  // The product is computed in double so that large edges cannot overflow integer arithmetic.
  const double pixels = double(large->Width()) * large->Height();
  const QString file =
      large->ImageFile().empty()
          ? QStringLiteral("The map image")
          : QStringLiteral("Map image \"%1\"").arg(QString::fromStdU16String(large->ImageFile()));
  // For 12000 x 8000 pixels, 96000000 * 4 / 1048576 = 366.2, so the message says 367 MB. %7 is the
  // plain pixel count without separators, so it can be typed straight into --max-pixels.
  return QStringLiteral(
             "%1 has %2 x %3 pixels (%4), more than the limit of %5 pixels. Raise the limit "
             "with View > Map image size limit (this image takes about %6 MB of memory), or "
             "start the viewer with --max-pixels %7.")
      .arg(file)
      .arg(large->Width())
      .arg(large->Height())
      .arg(Count(pixels), Count(double(large->Limit())),
           Count(std::ceil(pixels * kBytesPerPixel / (1 << 20))))
      .arg(static_cast<qlonglong>(pixels));
}

}  // namespace zylviewer
