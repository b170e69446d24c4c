// The GUI platform layer in one include: colours, pens, brushes, fonts,
// canvases, bitmaps, JPEG images, controls, popup menus, printing and
// application services.
#pragma once

#include "platform/vcl/zyl_bitmap.h"
#include "platform/vcl/zyl_canvas.h"
#include "platform/vcl/zyl_controls.h"
#include "platform/vcl/zyl_forms.h"
#include "platform/vcl/zyl_graphics.h"
#include "platform/vcl/zyl_jpeg.h"
#include "platform/vcl/zyl_menus.h"
#include "platform/vcl/zyl_printers.h"
#include "platform/vcl/zyl_stdctrls.h"
