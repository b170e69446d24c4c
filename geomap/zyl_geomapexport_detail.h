// Exports draw their picture in bands (see zyl_geomapexport.cpp): what the
// layers of the view need to know about the whole picture while a band of
// it is drawn, and the band size, which tests set small.
#pragma once

#include <cstdint>

#include "geomap/zyl_geomap.h"
#include "platform/rtl/zyl_export.h"

namespace zyl::geomap_detail {

/// The most pixels an export renders at a time: a band is the width of the
/// part rendered by as many rows as fit (at least one). Default 4,194,304
/// (16 MiB of 32-bit pixels); values below 1 are taken as 1. Exported from
/// the shared library because the view's tests, which set it, link that.
ZYL_API int64_t ExportBandPixels() noexcept;
ZYL_API void SetExportBandPixels(int64_t Value) noexcept;

/// Whether Map is an export's scratch view drawing a band of a picture;
/// Picture receives that picture's width and height. The band's canvas
/// lies at Map.FRenderOffset within it. False for every other view (the
/// picture is then the view's own canvas).
bool ExportPicture(const TGeoMap& Map, TPoint& Picture) noexcept;

}  // namespace zyl::geomap_detail
