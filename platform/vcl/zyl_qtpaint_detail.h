// The drawing that Qt rasterises (wide pens, text), with Qt-free
// declarations so that the rest of the layer needs no Qt header.
#pragma once

#include <cstdint>
#include <span>

#include "platform/vcl/zyl_raster_detail.h"

namespace zyl::detail {

/// Marks kPen on M for a wide pen stroked along Points (closed when Closed):
/// round caps and joins, no anti-aliasing, Qt's dash patterns scaled by the
/// width for styled pens.
void StrokeWide(TMask& M, std::span<const TPoint> Points, bool Closed, int32_t Width,
                TPenStyle Style);

/// Writes Text onto S (see TCanvas::TextOut); returns the advance width when
/// drawing needed it (a solid brush), else -1 (measuring costs a second
/// layout of the text).
int32_t PaintText(TSurface& S, int32_t X, int32_t Y, const String& Text, const TFont& Font,
                  const TBrush& Brush);
/// Advance width and line height of Text in Font.
int32_t MeasureTextWidth(const String& Text, const TFont& Font);
int32_t MeasureTextHeight(const String& Text, const TFont& Font);

}  // namespace zyl::detail

namespace zyl::detail {
/// Makes sure a Qt GUI application object exists (fonts need one). When the
/// program has none, a QGuiApplication is created once, on Qt's offscreen
/// platform unless QT_QPA_PLATFORM or a display says otherwise.
void EnsureGuiApplication();
}  // namespace zyl::detail
