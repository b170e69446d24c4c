// TJPEGImage on libjpeg-turbo. libjpeg reports fatal errors by calling
// error_exit, whose default ends the process: ours jumps back to the guard
// around each library call, which then raises EInvalidGraphic. Only C frames
// of the library lie between the jump and its target, so no C++ destructor
// is skipped.
#include "platform/vcl/zyl_jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/rtl/zyl_encoding.h"
#include "platform/vcl/zyl_bmpcodec_detail.h"
#include "platform/vcl/zyl_surface_detail.h"

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace zyl {

namespace {

constexpr int kMaxScans = 500;

struct TJpegError {
  jpeg_error_mgr Pub;
  jmp_buf Jump;
  char Text[JMSG_LENGTH_MAX];
};

extern "C" void JpegErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<TJpegError*>(c->err);
  c->err->format_message(c, e->Text);
  std::longjmp(e->Jump, 1);
}

extern "C" void JpegEmitMessage(j_common_ptr c, int Level) {
  // A premature end of data is a damaged file, not a warning to print.
  if (Level < 0 && c->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(c);
}

extern "C" void JpegProgress(j_common_ptr c) {
  // Progressive files with very many scans take unbounded time.
  if (c->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kMaxScans) {
      auto* e = reinterpret_cast<TJpegError*>(c->err);
      std::snprintf(e->Text, sizeof e->Text, "more than %d scans", kMaxScans);
      std::longjmp(e->Jump, 1);
    }
  }
}

void InitError(TJpegError& e) {
  jpeg_std_error(&e.Pub);
  e.Pub.error_exit = JpegErrorExit;
  e.Pub.emit_message = JpegEmitMessage;
  e.Text[0] = 0;
}

// Runs one libjpeg call; false when it failed (message in e.Text).
template <class F>
bool Guard(TJpegError& e, F&& f) {
  if (setjmp(e.Jump) != 0) return false;
  f();
  return true;
}

[[noreturn]] void Fail(const TJpegError& e) {
  throw EInvalidGraphic(u"Invalid JPEG image: " + Utf8ToString(e.Text));
}

// A libjpeg (de)compression object with our error handler, created and
// destroyed with the object's lifetime.
template <class TInfo>
struct TJpegObject {
  TInfo Info;
  TJpegError Err;
  TJpegObject() {
    std::memset(&Info, 0, sizeof Info);
    InitError(Err);
    Info.err = &Err.Pub;
    if constexpr (std::is_same_v<TInfo, jpeg_decompress_struct>)
      jpeg_create_decompress(&Info);
    else
      jpeg_create_compress(&Info);
  }
  ~TJpegObject() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&Info)); }
  TJpegObject(const TJpegObject&) = delete;
  TJpegObject& operator=(const TJpegObject&) = delete;
};

struct TDecompressor : TJpegObject<jpeg_decompress_struct> {
  jpeg_progress_mgr Progress;
  TDecompressor() {
    Progress.progress_monitor = JpegProgress;
    Info.progress = &Progress;
  }
};

using TCompressor = TJpegObject<jpeg_compress_struct>;

// Compressed output collected in a vector (the object's client data), so
// that no path out of an encoding (a libjpeg error, an exception from a
// progress handler) leaves a buffer of libjpeg's to free, or to free twice.
std::vector<uint8_t>& OutBytes(j_compress_ptr c) {
  return *static_cast<std::vector<uint8_t>*>(c->client_data);
}

extern "C" void VectorDestInit(j_compress_ptr c) {
  std::vector<uint8_t>& out = OutBytes(c);
  out.resize(size_t{1} << 16);
  c->dest->next_output_byte = out.data();
  c->dest->free_in_buffer = out.size();
}

extern "C" boolean VectorDestEmpty(j_compress_ptr c) {
  std::vector<uint8_t>& out = OutBytes(c);
  const size_t used = out.size();  // called when the whole buffer is full
  bool grown = true;
  try {
    out.resize(used * 2);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) ERREXIT1(c, JERR_OUT_OF_MEMORY, 0);
  c->dest->next_output_byte = out.data() + used;
  c->dest->free_in_buffer = out.size() - used;
  return TRUE;
}

extern "C" void VectorDestTerm(j_compress_ptr c) {
  OutBytes(c).resize(OutBytes(c).size() - c->dest->free_in_buffer);
}

}  // namespace

TJPEGImage::TJPEGImage() { FBitmap.SetPixelFormat(pf24bit); }
TJPEGImage::~TJPEGImage() = default;

bool TJPEGImage::Empty() const { return FBitmap.Empty(); }
int32_t TJPEGImage::Width() const { return FBitmap.Width(); }
int32_t TJPEGImage::Height() const { return FBitmap.Height(); }

void TJPEGImage::SetCompressionQuality(int32_t Value) noexcept {
  FQuality = std::clamp(Value, 1, 100);
}

void TJPEGImage::LoadFromStream(TStream* Stream) {
  const int64_t n = Stream->Size() - Stream->Position();
  if (n <= 0) throw EInvalidGraphic(u"Invalid JPEG image: no data");
  std::vector<uint8_t> data(static_cast<size_t>(n));
  Stream->ReadBuffer(data.data(), n);

  TDecompressor d;
  j_decompress_ptr ci = &d.Info;
  if (!Guard(d.Err, [&] {
        jpeg_mem_src(ci, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(ci, TRUE);
      }))
    Fail(d.Err);
  if (int64_t{ci->image_width} * ci->image_height > MaxImagePixels())
    throw EInvalidGraphic(u"Invalid JPEG image: image too large");
  const bool cmyk = ci->jpeg_color_space == JCS_CMYK || ci->jpeg_color_space == JCS_YCCK;
  // BGRA: libjpeg-turbo writes the fourth byte as 0xFF, as our pixels need.
  ci->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  if (!Guard(d.Err, [&] { jpeg_start_decompress(ci); })) Fail(d.Err);

  detail::TSurface img;
  // Every row is decoded into the image, or the image is dropped.
  img.ResizeForWriting(static_cast<int32_t>(ci->output_width),
                       static_cast<int32_t>(ci->output_height));
  detail::TRowProgress prog(
      [this](TProgressStage s, uint8_t p, const TRect& r) { Progress(s, p, r); }, img.Width,
      img.Height);
  std::vector<uint8_t> cmykRow(cmyk ? static_cast<size_t>(img.Width) * 4 : 0);
  // Adobe writes CMYK inverted; files without its marker are taken as plain.
  const bool inverted = ci->saw_Adobe_marker;
  while (ci->output_scanline < ci->output_height) {
    const int32_t y = static_cast<int32_t>(ci->output_scanline);
    JSAMPROW row = cmyk ? cmykRow.data() : reinterpret_cast<JSAMPROW>(img.Row(y));
    JDIMENSION got = 0;
    if (!Guard(d.Err, [&] { got = jpeg_read_scanlines(ci, &row, 1); })) Fail(d.Err);
    if (got != 1) throw EInvalidGraphic(u"Invalid JPEG image: no scanline");
    if (cmyk) {
      uint32_t* out = img.Row(y);
      for (int32_t x = 0; x < img.Width; ++x) {
        uint32_t c = cmykRow[4 * x], m = cmykRow[4 * x + 1], ye = cmykRow[4 * x + 2],
                 k = cmykRow[4 * x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
        out[x] = detail::kOpaque | ((c * k + 127) / 255) << 16 | ((m * k + 127) / 255) << 8 |
                 ((ye * k + 127) / 255);
      }
    }
    prog.Step(y + 1, 0, y + 1);
  }
  if (!Guard(d.Err, [&] { jpeg_finish_decompress(ci); })) Fail(d.Err);
  *FBitmap.Surface() = std::move(img);
  FData = std::move(data);
  prog.Finish();
}

bool TJPEGImage::ReadSizeFromStream(TStream* Stream, int32_t& Width, int32_t& Height) const {
  const int64_t start = Stream->Position();
  const int64_t n = Stream->Size() - start;
  if (n <= 0) throw EInvalidGraphic(u"Invalid JPEG image: no data");
  // The markers before the first scan are usually a few kilobytes, but
  // metadata segments can make them longer: a prefix that ends inside them
  // is read again twice as long, up to the whole data, which then fails as
  // LoadFromStream would.
  int64_t want = std::min<int64_t>(n, int64_t{1} << 16);
  for (;;) {
    std::vector<uint8_t> data(static_cast<size_t>(want));
    Stream->SetPosition(start);
    Stream->ReadBuffer(data.data(), want);
    TDecompressor d;
    j_decompress_ptr ci = &d.Info;
    if (Guard(d.Err, [&] {
          jpeg_mem_src(ci, data.data(), static_cast<unsigned long>(data.size()));
          jpeg_read_header(ci, TRUE);
        })) {
      Stream->SetPosition(start);
      Width = static_cast<int32_t>(ci->image_width);
      Height = static_cast<int32_t>(ci->image_height);
      return true;
    }
    if (want == n || d.Err.Pub.msg_code != JWRN_JPEG_EOF) Fail(d.Err);
    want = std::min(n, 2 * want);
  }
}

void TJPEGImage::SaveToStream(TStream* Stream) {
  if (!FData.empty()) {
    Stream->WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
    return;
  }
  detail::TSurface& img = *FBitmap.Surface();
  if (img.Width == 0 || img.Height == 0) throw EInvalidGraphic(u"Cannot write an empty JPEG image");
  TCompressor c;
  j_compress_ptr ci = &c.Info;
  std::vector<uint8_t> bytes;
  jpeg_destination_mgr dest{};
  dest.init_destination = VectorDestInit;
  dest.empty_output_buffer = VectorDestEmpty;
  dest.term_destination = VectorDestTerm;
  ci->client_data = &bytes;
  ci->dest = &dest;
  detail::TRowProgress prog(
      [this](TProgressStage s, uint8_t p, const TRect& r) { Progress(s, p, r); }, img.Width,
      img.Height);
  bool ok = Guard(c.Err, [&] {
    ci->image_width = static_cast<JDIMENSION>(img.Width);
    ci->image_height = static_cast<JDIMENSION>(img.Height);
    ci->input_components = 4;
    ci->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(ci);
    jpeg_set_quality(ci, FQuality, TRUE);
    jpeg_start_compress(ci, TRUE);
  });
  for (int32_t y = 0; ok && y < img.Height; ++y) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(img.Row(y));
    ok = Guard(c.Err, [&] { jpeg_write_scanlines(ci, &row, 1); });
    if (ok) prog.Step(y + 1, 0, y + 1);
  }
  if (ok) ok = Guard(c.Err, [&] { jpeg_finish_compress(ci); });
  if (!ok) Fail(c.Err);
  Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  prog.Finish();
}

void TJPEGImage::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    FBitmap.Assign(nullptr);
    FData.clear();
    return;
  }
  if (auto* j = dynamic_cast<TJPEGImage*>(Source)) {
    if (j == this) return;
    FBitmap.Assign(&j->FBitmap);
    FData = j->FData;
    FQuality = j->FQuality;
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    *FBitmap.Surface() = *b->Surface();
    FData.clear();
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::MovePictureTo(TBitmap& Dest) noexcept {
  Dest.TakePixels(FBitmap);
  Dest.SetPixelFormat(pf24bit);
  FBitmap.SetPixelFormat(pf24bit);
  FData.clear();
}

void TJPEGImage::AssignTo(TPersistent* Dest) {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    b->Assign(&FBitmap);
    b->SetPixelFormat(pf24bit);
    return;
  }
  TGraphic::AssignTo(Dest);
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) { FBitmap.Draw(ACanvas, Rect); }

}  // namespace zyl
