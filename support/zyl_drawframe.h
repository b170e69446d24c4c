// DrawFrame: the frame drawn around a map view and other controls (library
// zylbaseframe, the GUI part of zylbase).
#pragma once

#include <cstdint>

#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_canvas.h"
#include "support/zyl_zylbase.h"

namespace zyl {

/// Draws a frame of Style on the edge of the box Left..Right × Top..Bottom
/// (both ends inclusive: a control of width W is framed with Left 0 and
/// Right W − 1). Frames of two rings (the bevels) draw the outer ring on the
/// box's edge and the inner ring one pixel inside; top and left edges take
/// the "top-left" colour, bottom and right edges (with the top-right and
/// bottom-left corners) the "bottom-right" colour:
///
/// | Style        | outer ring TL / BR            | inner ring TL / BR            |
/// |--------------|-------------------------------|-------------------------------|
/// | fsNone       | nothing                       |                               |
/// | fsSimple     | ColFrame / ColFrame           | none                          |
/// | fsLowered    | ColShadow / ColHighlight      | ColDarkShadow / ColLight      |
/// | fsRaised     | ColLight / ColDarkShadow      | ColHighlight / ColShadow      |
/// | fsEmbossed   | ColHighlight / ColShadow      | ColShadow / ColHighlight      |
/// | fsEngraved   | ColShadow / ColHighlight      | ColHighlight / ColShadow      |
///
/// Pixels are set in copy mode whatever the pen mode; the canvas's pen, brush
/// and pen position are left as they were. A box smaller than a ring skips
/// that ring; inverted boxes draw nothing. Null canvases are ignored.
ZYL_API void DrawFrame(TCanvas* Canvas, TFrameStyle Style, int32_t Left, int32_t Top, int32_t Right,
                       int32_t Bottom, TColor ColHighlight, TColor ColLight, TColor ColShadow,
                       TColor ColDarkShadow, TColor ColFrame);

}  // namespace zyl
