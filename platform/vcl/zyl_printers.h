// TPrinter: printing with this layer's canvas. A document is a series of
// pages; each page is drawn on Canvas() with the usual operations and the
// pixel rules of TCanvas, then sent to the printer or to a PDF file.
//
// How a page is made: BeginDoc creates a white page bitmap of PageWidth by
// PageHeight pixels at Resolution dots per inch (default 300) covering the
// whole sheet (no printer margins: pixel (x, y) lies x / Resolution inches
// right of and y / Resolution inches below the sheet's top-left corner).
// NewPage and EndDoc hand that bitmap to the output as one picture filling
// the sheet. The sheet is A4 (595 by 842 points of 1/72 inch: 2479 by 3508
// pixels at 300 dpi) unless the installed printer says otherwise. Pages are
// stored losslessly: a PDF page holds exactly the pixels drawn.
//
// Where the document goes: to the PDF file OutputFileName when it is set,
// otherwise to the system's default printer, and when no printer is
// installed to the PDF file DefaultOutputFileName ("zylgeo-print.pdf") in
// the current folder.
//
// Not thread-safe: print from the GUI thread. The output needs a Qt GUI
// application object; one is created on Qt's offscreen platform when the
// program has none.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_export.h"
#include "platform/vcl/zyl_bitmap.h"
#include "platform/vcl/zyl_canvas.h"

namespace zyl {

/// Printing errors: the output cannot be written, or an operation that
/// needs an open document was called without one (or the reverse).
class ZYL_API EPrinter : public Exception {
 public:
  using Exception::Exception;
};

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };

/// A printer (or PDF file) with a canvas in printer pixels. Use the global
/// Printer(); the settings (Title, Orientation, Resolution, OutputFileName)
/// apply to the next BeginDoc and cannot change while a document is open.
class ZYL_API TPrinter : public TObject {
 public:
  /// File written when no printer is installed and OutputFileName is empty.
  static constexpr char16_t DefaultOutputFileName[] = u"zylgeo-print.pdf";
  /// Resolution of a new TPrinter, dots per inch.
  static constexpr int32_t DefaultResolution = 300;

  TPrinter();
  ~TPrinter() override;
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  /// Opens a document: the output file or printer job, and a white first
  /// page. @throw EPrinter when a document is already open or the output
  ///   cannot be opened (the message names the file).
  void BeginDoc();
  /// Sends the last page and closes the document.
  /// @throw EPrinter without an open document, or when the output could not
  ///   be completed.
  void EndDoc();
  /// Drops the open document: nothing more is printed, and a PDF file begun
  /// by this document is removed. @throw EPrinter without an open document.
  void Abort();
  /// Sends the current page and starts a white one.
  /// @throw EPrinter without an open document.
  void NewPage();
  /// True between BeginDoc and EndDoc (or Abort).
  bool Printing() const noexcept;
  /// Number of the current page, from 1; 0 without an open document.
  int32_t PageNumber() const noexcept;

  /// The page's canvas. Between BeginDoc and EndDoc it draws on the page
  /// bitmap; otherwise it has no pixels and drawing does nothing.
  TCanvas* Canvas() noexcept;

  /// Size of the sheet in printer pixels for the current settings
  /// (Orientation and Resolution), also before BeginDoc.
  int32_t PageWidth() const;
  int32_t PageHeight() const;

  /// Dots per inch of the page bitmap (300). Values are clamped to 36..1200.
  int32_t Resolution() const noexcept;
  void SetResolution(int32_t Value);
  /// Document name (the print job's name, the PDF's title).
  const String& Title() const noexcept;
  void SetTitle(const String& Value);
  TPrinterOrientation Orientation() const noexcept;
  void SetOrientation(TPrinterOrientation Value);
  /// PDF file of the next document; empty: the system printer if one is
  /// installed, else DefaultOutputFileName.
  const String& OutputFileName() const noexcept;
  void SetOutputFileName(const String& Value);
  /// The file the next (or the open) document is written to; empty when it
  /// goes to a system printer.
  String OutputFile() const;

 private:
  void CheckIdle(const char16_t* What) const;
  void CheckPrinting(const char16_t* What) const;
  void SendPage();
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

/// The program's printer.
ZYL_API TPrinter* Printer();

}  // namespace zyl
