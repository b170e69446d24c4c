/*
 * Turns a platform bitmap into PNG by writing it to memory as BMP and decoding that with Qt;
 * WritePng then saves the decoded image under the part name that WriteReplacing hands it.
 */
#include "tools/zylgeo/gui_png.h"

#include <QImage>
#include <QString>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"
#include "platform/rtl/zyl_stream.h"
#include "tools/zylgeo/cli_files.h"

namespace zyl::cli {

QImage BitmapToImage(TBitmap& Picture) {
  TMemoryStream bytes;
  Picture.SaveToStream(&bytes);
  QImage image;
  image.loadFromData(static_cast<const uchar*>(bytes.Memory()), static_cast<int>(bytes.Size()),
                     "BMP");
  return image;
}

void WritePng(TBitmap& Picture, const std::string& FileName) {
  const String name = Utf8ToString(FileName);
  const QImage image = BitmapToImage(Picture);
  // The check comes before WriteReplacing, so an unreadable bitmap never starts a replacement.
  if (image.isNull())
    throw EInOutError(Utf8ToString("cannot encode the picture for '" + FileName + "'"), 0, name);
  WriteReplacing(name, [&](const String& Part) {
    if (!image.save(QString::fromStdU16String(Part), "PNG"))
      throw EInOutError(Utf8ToString("cannot write '" + FileName + "'"), 0, name);
  });
}

}  // namespace zyl::cli
