// TGeoMap's map image: loading a bitmap or JPEG file (MapImgFile), copying
// a bitmap in (MapBitmap), saving it as JPEG beside its calibration file,
// renaming its file and rescaling it with its calibration points.
//
// A new picture is read or built aside and moved into GrafBmp only once it
// is accepted, so a damaged file, a read error or an image above the pixel
// limit leaves the view exactly as it was (picture, name, size, TopLeft,
// cache) and repaints nothing. Rendering is not done here: every change
// ends in Paint.
#include <cmath>
#include <string>

#include "geomap/zyl_geomap.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_filesys.h"
#include "support/zyl_stringl.h"

namespace zyl {

namespace {

// Extension of FileName (the part StripExtension removes, dot included) in
// ASCII lower case.
String LowerExtension(const String& FileName) {
  String ext = FileName.substr(StripExtension(FileName).size());
  for (char16_t& c : ext) c = AsciiLower(c);
  return ext;
}

// Folder part of FileName with its final separator ('/' or '\'), "" when
// it has none.
String FolderOf(const String& FileName) {
  return FileName.substr(0, FileName.size() - StripPath(FileName).size());
}

String IntText(int64_t Value) { return Utf8ToString(std::to_string(Value)); }

int32_t RoundScaled(int32_t Value, double Factor) noexcept {
  const int64_t r = Round(Value * Factor);
  return static_cast<int32_t>(r > INT32_MAX ? INT32_MAX : (r < INT32_MIN ? INT32_MIN : r));
}

}  // namespace

void TGeoMap::PixelLimitError(int32_t Width, int32_t Height, const String& ImageFile) const {
  throw EZYLMapImageTooLarge(
      ComponentMessage(u"Cannot use map image, maximum of " + IntText(FMaxMapImagePixels) +
                       u" pixels exceeded (size of map is " + IntText(Width) + u" x " +
                       IntText(Height) + u")"),
      Width, Height, FMaxMapImagePixels, ImageFile);
}

void TGeoMap::ImageReplaced() {
  FCacheMag = 0;
  FMapImgWidth = GrafBmp->Width();
  FMapImgHeight = GrafBmp->Height();
  FTopLeft = TPoint{0, 0};
}

void TGeoMap::SetMapImgFile(const String& Value) {
  String fileName = Value;
  if (FOnMapImageRequest) FOnMapImageRequest(this, fileName);
  // Calibration files written on other systems often name the image in
  // another letter case than the file on disk has.
  const String found = FindFileIgnoringCase(fileName);
  if (found.empty()) {
    FCacheMag = 0;
    FMapImgName.clear();
    FMapImgWidth = 0;
    FMapImgHeight = 0;
    Paint();
    return;
  }
  const String ext = LowerExtension(found);
  // The size comes from the header first: a picture above the limit is
  // refused before it is decoded (a large JPEG takes seconds and hundreds of
  // megabytes to decode).
  auto refuseIfTooLarge = [&](const TGraphic& Reader) {
    int32_t w = 0, h = 0;
    if (Reader.ReadSizeFromFile(found, w, h) && static_cast<int64_t>(w) * h > FMaxMapImagePixels)
      PixelLimitError(w, h, found);
  };
  TBitmap picture;
  bool read = false;
  if (ext == u".jpg" || ext == u".jpeg") {
    TJPEGImage jpeg;
    refuseIfTooLarge(jpeg);
    jpeg.SetOnProgress(FOnDataLoading);
    jpeg.LoadFromFile(found);
    jpeg.MovePictureTo(picture);
    read = true;
  } else if (ext == u".bmp") {
    refuseIfTooLarge(picture);
    // The picture is read aside, so that a failure keeps the previous one,
    // but the handler is told of the map bitmap, which it is read for.
    if (FOnDataLoading) {
      picture.SetOnProgress([this](TObject*, TProgressStage Stage, uint8_t PercentDone,
                                   bool RedrawNow, const TRect& R, const String& Msg) {
        FOnDataLoading(GrafBmp.get(), Stage, PercentDone, RedrawNow, R, Msg);
      });
    }
    picture.LoadFromFile(found);
    read = true;
  }
  // Any other extension reads nothing: the previous picture is taken under
  // the new name.
  TBitmap* accepted = read ? &picture : GrafBmp.get();
  if (static_cast<int64_t>(accepted->Width()) * accepted->Height() > FMaxMapImagePixels)
    PixelLimitError(accepted->Width(), accepted->Height(), found);
  if (read) GrafBmp->TakePixels(picture);
  if (ext == u".bmp") GrafBmp->SetOnProgress(FOnDataLoading);
  FMapImgName = Value;
  ImageReplaced();
  Paint();
}

void TGeoMap::SetMapBitmap(TBitmap* Value) {
  const int32_t w = Value != nullptr ? Value->Width() : 0;
  const int32_t h = Value != nullptr ? Value->Height() : 0;
  if (static_cast<int64_t>(w) * h > FMaxMapImagePixels) PixelLimitError(w, h);
  GrafBmp->Assign(Value);
  FMapImgName = u"$unknown$";
  ImageReplaced();
  Paint();
}

void TGeoMap::SaveMap(const String& FileName, const String& DataID) {
  // Encoded first: a picture that cannot be encoded (no image) leaves no
  // calibration file behind that names a JPEG never written.
  TJPEGImage jpeg;
  jpeg.SetOnProgress(FOnDataLoading);
  jpeg.Assign(GrafBmp.get());
  TMemoryStream encoded;
  jpeg.SaveToStream(&encoded);

  const String previousName = FMapImgName;
  // The calibration writer asks the view for the image name, so the new name
  // is in place while it writes; a failure gives the old name back, as the
  // image was not saved under the new one.
  FMapImgName = StripExtension(StripPath(FileName)) + u".jpg";
  try {
    FCalib.SaveCalDataAsXML(StripExtension(FileName) + u".xml", DataID);
    encoded.SaveToFile(FolderOf(FileName) + FMapImgName);
  } catch (...) {
    FMapImgName = previousName;
    throw;
  }
}

bool TGeoMap::RenameMapImg(const String& Name) {
  const String reduced = StripExtension(StripPath(ReduceStringToFN83CompliantChars(Name)));
  if (FMapImgName.empty() || reduced.empty()) return false;
  const String current = FindFileIgnoringCase(FMapImgName);
  if (current.empty()) return false;
  const String newName =
      FolderOf(FMapImgName) + reduced + FMapImgName.substr(StripExtension(FMapImgName).size());
  if (newName != current) {
    // Never replace another file, and report a rename the system refused.
    if (FileExists(newName) || !RenameFile(current, newName)) return false;
  }
  FMapImgName = newName;
  return true;
}

void TGeoMap::ResizeMap(double Magnification) {
  if (FMapImgName.empty() || !(Magnification > 0) || !std::isfinite(Magnification)) return;
  const int32_t w = RoundScaled(GrafBmp->Width(), Magnification);
  const int32_t h = RoundScaled(GrafBmp->Height(), Magnification);
  // An image shrunk to nothing would take the calibration with it.
  if (w < 1 || h < 1) return;
  if (static_cast<int64_t>(w) * h > FMaxMapImagePixels) PixelLimitError(w, h);

  TBitmap scaled;
  scaled.SetPixelFormat(GrafBmp->PixelFormat());
  scaled.SetSize(w, h);
  TCanvas* canvas = scaled.Canvas();
  canvas->SetStretchMode(FAntiAlias ? smHalftone : smColorOnColor);
  canvas->SetCopyMode(cmSrcCopy);
  canvas->CopyRect(Rect(0, 0, w, h), GrafBmp->Canvas(),
                   Rect(0, 0, GrafBmp->Width(), GrafBmp->Height()));

  TCalibData record = FCalib.CalibData();
  for (int32_t i = 1; i <= record.NumCalLines; ++i) {
    TCalibLine& line = record.CalLines[i];
    for (int32_t j = 1; j <= line.NumPoints; ++j) {
      TPoint& p = line.CalPoints[j];
      p = TPoint{RoundScaled(p.X, Magnification), RoundScaled(p.Y, Magnification)};
    }
  }
  for (int32_t i = 1; i <= record.NumCalQuads; ++i) {
    TCalQuad& q = record.CalQuads[i];
    q.MapX = RoundScaled(q.MapX, Magnification);
    q.MapY = RoundScaled(q.MapY, Magnification);
  }

  GrafBmp->Assign(&scaled);
  FCalib.SetCalibData(record);
  // The refit recomputes the image corners from the image size, so the view
  // takes the new size first; the refit's repaint then shows the result.
  ImageReplaced();
  FCalib.RecalcCalibration();
}

void TGeoMap::ResizeMap(int32_t LongerEdgeLength) {
  const int32_t longer = FMapImgWidth > FMapImgHeight ? FMapImgWidth : FMapImgHeight;
  if (longer <= 0) return;
  ResizeMap(static_cast<double>(LongerEdgeLength) / longer);
}

}  // namespace zyl
