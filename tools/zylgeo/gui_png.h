// Pictures of the GUI layer as PNG: the platform writes Windows bitmaps
// only, Qt's image codecs do the rest. Shared by the commands that draw and
// the viewer's snapshot.
#pragma once

#include <string>

#include "platform/vcl/zyl_bitmap.h"

class QImage;

namespace zyl::cli {

/// The picture as a Qt image of the same size and colours (through the
/// platform's bitmap writer, so exactly what SaveToFile would store).
/// A null image when Qt cannot read it back.
QImage BitmapToImage(TBitmap& Picture);

/// Writes Picture as a PNG file through WriteReplacing, so a failure leaves
/// any earlier FileName as it was and removes the partial file.
/// @throw EInOutError when the file cannot be encoded, written or renamed.
void WritePng(TBitmap& Picture, const std::string& FileName);

}  // namespace zyl::cli
