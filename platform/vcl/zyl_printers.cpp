// TPrinter on Qt's print support: the pages are drawn by this layer into a
// page bitmap at the printer resolution, and each finished page goes to the
// QPrinter as one lossless picture filling the sheet. So a printout has
// exactly the pixels our canvas drew, whatever the output (PDF or printer).
#include "platform/vcl/zyl_printers.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "platform/vcl/zyl_qtpaint_detail.h"
#include "platform/vcl/zyl_surface_detail.h"

namespace zyl {

namespace {
QString QtText(const String& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// The default system printer; a null info when none is installed.
QPrinterInfo SystemPrinter() {
  detail::EnsureGuiApplication();
  return QPrinterInfo::defaultPrinter();
}

QPageLayout::Orientation QtOrientation(TPrinterOrientation o) {
  return o == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}
}  // namespace

struct TPrinter::TImpl {
  int32_t Resolution = DefaultResolution;
  String Title;
  TPrinterOrientation Orientation = poPortrait;
  String OutputFileName;
  // The open document (Device null when none). The painter is declared
  // after the device so that it goes first.
  std::unique_ptr<QPrinter> Device;
  std::unique_ptr<QPainter> Painter;
  String File;  // the PDF being written; empty for a system printer
  int32_t PageNo = 0;
  TBitmap Page;

  // Where the next document goes: a PDF file name, or empty for the
  // default system printer.
  String TargetFile() const {
    if (!OutputFileName.empty()) return OutputFileName;
    return SystemPrinter().isNull() ? String(DefaultOutputFileName) : String();
  }
  QPageSize SheetFor(const String& Target) const {
    if (Target.empty()) {
      const QPageSize s = SystemPrinter().defaultPageSize();
      if (s.isValid()) return s;
    }
    return QPageSize(QPageSize::A4);
  }
  QRect SheetPixels() const {
    const QPageLayout l(SheetFor(TargetFile()), QtOrientation(Orientation), QMarginsF());
    return l.fullRectPixels(Resolution);
  }
  void Reset() {
    Painter.reset();
    Device.reset();
    Page.SetSize(0, 0);
    PageNo = 0;
    File.clear();
  }
};

TPrinter::TPrinter() : FImpl(std::make_unique<TImpl>()) {}

TPrinter::~TPrinter() {
  if (!Printing()) return;
  try {
    Abort();
  } catch (...) {  // a destructor must not throw; the document is lost anyway
  }
}

void TPrinter::CheckIdle(const char16_t* What) const {
  if (Printing()) throw EPrinter(String(u"Printer: cannot ") + What + u" while printing");
}

void TPrinter::CheckPrinting(const char16_t* What) const {
  if (!Printing())
    throw EPrinter(String(u"Printer: cannot ") + What + u": no document is open (BeginDoc)");
}

void TPrinter::BeginDoc() {
  CheckIdle(u"begin a document");
  TImpl& d = *FImpl;
  const String target = d.TargetFile();
  if (target.empty()) {
    d.Device = std::make_unique<QPrinter>(SystemPrinter(), QPrinter::HighResolution);
  } else {
    detail::EnsureGuiApplication();
    d.Device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    d.Device->setOutputFormat(QPrinter::PdfFormat);
    d.Device->setOutputFileName(QtText(target));
  }
  QPrinter& p = *d.Device;
  p.setResolution(d.Resolution);
  p.setFullPage(true);
  p.setPageLayout(QPageLayout(d.SheetFor(target), QtOrientation(d.Orientation), QMarginsF()));
  p.setDocName(QtText(d.Title));
  p.setCreator(QStringLiteral("zylgeo"));
  d.Painter = std::make_unique<QPainter>();
  if (!d.Painter->begin(&p)) {
    d.Reset();
    throw EPrinter(target.empty() ? String(u"Printer: cannot open the system printer")
                                  : u"Printer: cannot write the print file \"" + target + u"\"");
  }
  // Lossless: the PDF keeps every pixel of the page instead of a JPEG of it.
  d.Painter->setRenderHint(QPainter::LosslessImageRendering, true);
  d.File = target;
  const QRect sheet = p.pageLayout().fullRectPixels(d.Resolution);
  d.Page.SetPixelFormat(pf24bit);
  d.Page.SetSize(sheet.width(), sheet.height());
  d.PageNo = 1;
}

void TPrinter::SendPage() {
  TImpl& d = *FImpl;
  const detail::TSurface& s = *d.Page.Surface();
  if (s.Width <= 0 || s.Height <= 0) return;
  const QImage img(reinterpret_cast<const uchar*>(s.Bits.data()), s.Width, s.Height, s.Width * 4,
                   QImage::Format_RGB32);
  d.Painter->drawImage(QRect(0, 0, s.Width, s.Height), img);
}

void TPrinter::NewPage() {
  CheckPrinting(u"start a new page");
  TImpl& d = *FImpl;
  SendPage();
  if (!d.Device->newPage()) throw EPrinter(u"Printer: cannot start a new page");
  detail::TSurface& s = *d.Page.Surface();
  std::fill(s.Bits.begin(), s.Bits.end(), detail::ColorToPixel(clWhite));
  ++d.PageNo;
}

void TPrinter::EndDoc() {
  CheckPrinting(u"end the document");
  TImpl& d = *FImpl;
  SendPage();
  const bool ok = d.Painter->end();
  const String file = d.File;
  d.Reset();
  if (!ok)
    throw EPrinter(file.empty() ? String(u"Printer: the print job failed")
                                : u"Printer: cannot complete the print file \"" + file + u"\"");
}

void TPrinter::Abort() {
  CheckPrinting(u"abort");
  TImpl& d = *FImpl;
  if (d.File.empty()) d.Device->abort();
  d.Painter->end();
  if (!d.File.empty()) QFile::remove(QtText(d.File));
  d.Reset();
}

bool TPrinter::Printing() const noexcept { return FImpl->Device != nullptr; }
int32_t TPrinter::PageNumber() const noexcept { return FImpl->PageNo; }
TCanvas* TPrinter::Canvas() noexcept { return FImpl->Page.Canvas(); }

int32_t TPrinter::PageWidth() const {
  return Printing() ? FImpl->Page.Width() : FImpl->SheetPixels().width();
}

int32_t TPrinter::PageHeight() const {
  return Printing() ? FImpl->Page.Height() : FImpl->SheetPixels().height();
}

int32_t TPrinter::Resolution() const noexcept { return FImpl->Resolution; }

void TPrinter::SetResolution(int32_t Value) {
  CheckIdle(u"change the resolution");
  FImpl->Resolution = std::clamp(Value, 36, 1200);
}

const String& TPrinter::Title() const noexcept { return FImpl->Title; }

void TPrinter::SetTitle(const String& Value) {
  CheckIdle(u"change the title");
  FImpl->Title = Value;
}

TPrinterOrientation TPrinter::Orientation() const noexcept { return FImpl->Orientation; }

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  CheckIdle(u"change the orientation");
  FImpl->Orientation = Value == poLandscape ? poLandscape : poPortrait;
}

const String& TPrinter::OutputFileName() const noexcept { return FImpl->OutputFileName; }

void TPrinter::SetOutputFileName(const String& Value) {
  CheckIdle(u"change the output file");
  FImpl->OutputFileName = Value;
}

String TPrinter::OutputFile() const { return Printing() ? FImpl->File : FImpl->TargetFile(); }

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}

}  // namespace zyl
