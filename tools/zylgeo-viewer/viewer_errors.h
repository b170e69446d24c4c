// What the viewer tells its user about the library's errors, and the one
// setting that most often stands in the way: the largest map image its map
// views take.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>

namespace zylviewer {

/// The largest map image (width × height) the viewer's map views take: the
/// library's default until --max-pixels or View > Map image size limit
/// changes it for this run of the program.
int64_t MaxImagePixels();
/// Sets it (values below 1 count as 1); views take it when they next open
/// an image.
void SetMaxImagePixels(int64_t Pixels);

/// Parses a pixel count for --max-pixels: a whole number of pixels, or of
/// megapixels with the suffix M ("72000000", "72M", "72.5M"); false for
/// anything else or a value below 1.
bool ParsePixelCount(const QString& Text, int64_t& Pixels);

/// The error in words for the viewer's user. A map image above the size
/// limit names the image file, its size and the limit, and says how to
/// raise it; any other error is its own message.
QString ErrorMessage(const std::exception& Error);

}  // namespace zylviewer
