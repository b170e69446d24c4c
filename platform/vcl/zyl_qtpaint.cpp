// The drawing that Qt rasterises for TCanvas: wide pens (into a coverage
// mask, so that pen modes stay exact) and text.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/vcl/zyl_qtpaint_detail.h"

namespace zyl::detail {

// Any existing application object, even a plain QCoreApplication, is kept. argc and argv are
// static because Qt keeps referring to them. With no display variable set, the offscreen platform
// is chosen so creation works without a screen; setenv with 0 never overrides a value already set.
void EnsureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "zylvcl";
  static char* argv[] = {name, nullptr};
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Lives until the process ends: Qt objects created later rely on it.
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

namespace {
// psSolid and every style not listed draw as SolidLine.
Qt::PenStyle QtStyle(TPenStyle s) {
  switch (s) {
    case psDash:
      return Qt::DashLine;
    case psDot:
      return Qt::DotLine;
    case psDashDot:
      return Qt::DashDotLine;
    case psDashDotDot:
      return Qt::DashDotDotLine;
    case psClear:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

QColor QtColor(TColor c) {
  c = ColorToRGB(c);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QFont QtFont(const TFont& f) {
  QFont q(QString::fromUtf16(f.Name().data(), static_cast<qsizetype>(f.Name().size())));
  // A positive Size is points at 96 pixels per inch: 9 gives round(9 * 96 / 72) = 12 px. A
  // negative Size is a pixel height: -15 gives 15 px. Zero, or a result of 0, falls back to 12 px.
  const int px = f.Size() > 0 ? static_cast<int>(Round(f.Size() * 96.0 / 72.0)) : -f.Size();
  q.setPixelSize(px > 0 ? px : 12);
  q.setBold((f.Style() & fsBold) != 0);
  q.setItalic((f.Style() & fsItalic) != 0);
  q.setUnderline((f.Style() & fsUnderline) != 0);
  q.setStrikeOut((f.Style() & fsStrikeOut) != 0);
  q.setStyleStrategy(f.Quality() == fqNonAntialiased ? QFont::NoAntialias : QFont::PreferAntialias);
  return q;
}

// The Qt font of the last TFont state used: text calls come in runs with
// the same font, and building a QFont and its metrics dominates short texts.
struct TFontCache {
  bool Valid = false;
  String Name;
  int32_t Size = 0;
  TFontStyles Style = 0;
  TFontQuality Quality = fqDefault;
  QFont Font;
  std::optional<QFontMetrics> Metrics;
};

// A single static entry keyed on name, size, style and quality; any change rebuilds both font and
// metrics. Colour and orientation are applied per call, so they are not part of the key. The
// returned reference changes on the next call with another font.
const TFontCache& CachedFont(const TFont& f) {
  static TFontCache c;
  if (!c.Valid || c.Name != f.Name() || c.Size != f.Size() || c.Style != f.Style() ||
      c.Quality != f.Quality()) {
    c.Font = QtFont(f);
    c.Metrics.emplace(c.Font);
    c.Name = f.Name();
    c.Size = f.Size();
    c.Style = f.Style();
    c.Quality = f.Quality();
    c.Valid = true;
  }
  return c;
}

QString QtText(const String& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

// The pen is rasterised into a grayscale image the size of the mask's box, without antialiasing,
// and pixels above 127 become kPen. The mask records only coverage. Translating by 0.5 puts
// integer points on pixel centres.
void StrokeWide(TMask& M, std::span<const TPoint> Points, bool Closed, int32_t Width,
                TPenStyle Style) {
  if (M.Empty() || Points.size() < 2 || Style == psClear) return;
  const TRect& box = M.Box();
  QImage img(box.Width(), box.Height(), QImage::Format_Grayscale8);
  img.fill(0);
  {
    // The painter goes out of scope before the pixels are read, so the drawing is finished by
    // then.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(0.5 - box.Left, 0.5 - box.Top);
    p.setPen(QPen(QBrush(Qt::white), Width, QtStyle(Style), Qt::RoundCap, Qt::RoundJoin));
    QPolygonF poly;
    for (const TPoint& pt : Points) poly << QPointF(pt.X, pt.Y);
    if (Closed)
      p.drawPolygon(poly);
    else
      p.drawPolyline(poly);
  }
  for (int32_t y = 0; y < box.Height(); ++y) {
    const uchar* row = img.constScanLine(y);
    for (int32_t x = 0; x < box.Width(); ++x)
      if (row[x] > 127) M.Set(box.Left + x, box.Top + y, TMask::kPen);
  }
}

// Draws straight into the surface pixels. The result is the advance width only when a solid brush
// filled the background, otherwise -1, and also -1 for empty text or an empty surface.
int32_t PaintText(TSurface& S, int32_t X, int32_t Y, const String& Text, const TFont& Font,
                  const TBrush& Brush) {
  EnsureGuiApplication();
  const TFontCache& cache = CachedFont(Font);
  const QFont& f = cache.Font;
  const QFontMetrics& fm = *cache.Metrics;
  const QString t = QtText(Text);
  int32_t width = -1;
  if (S.Width > 0 && S.Height > 0 && !t.isEmpty()) {
    QImage img(reinterpret_cast<uchar*>(S.Bits.data()), S.Width, S.Height, S.Width * 4,
               QImage::Format_RGB32);
    QPainter p(&img);
    p.setFont(f);
    p.setPen(QtColor(Font.Color()));
    p.setRenderHint(QPainter::TextAntialiasing, Font.Quality() != fqNonAntialiased);
    // Unrotated text keeps an identity transformation: Qt's fastest text path.
    QPointF at(X, Y);
    // Orientation is in tenths of a degree counterclockwise, and Qt's rotation is clockwise: 900
    // gives rotate(-90), and the text reads upward.
    if (Font.Orientation() != 0) {
      p.translate(X, Y);
      p.rotate(-Font.Orientation() / 10.0);
      at = QPointF(0, 0);
    }
    if (Brush.Style() == bsSolid) {
      width = fm.horizontalAdvance(t);
      p.fillRect(QRectF(at.x(), at.y(), width, fm.height()), QtColor(Brush.Color()));
    }
    // Y is the top of the text, and drawText takes a baseline, hence the ascent.
    p.drawText(at + QPointF(0, fm.ascent()), t);
  }
  return width;
}

int32_t MeasureTextWidth(const String& Text, const TFont& Font) {
  EnsureGuiApplication();
  return CachedFont(Font).Metrics->horizontalAdvance(QtText(Text));
}

// The text is not used: the height is the font's line height.
int32_t MeasureTextHeight(const String&, const TFont& Font) {
  EnsureGuiApplication();
  return CachedFont(Font).Metrics->height();
}

}  // namespace zyl::detail
