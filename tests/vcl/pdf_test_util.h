// Helpers of the printing tests: one page of a PDF file rasterised into a
// picture whose pixels can be checked, and the PDF's document information.
// The rasteriser is poppler's cairo backend (pdftocairo, poppler-utils):
// it maps the image pixels of a page 1:1, where pdftoppm smooths them.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zyl::test {

/// Page Page (from 1) of Pdf at Dpi dots per inch; a null image (with a
/// test failure) when the rasteriser fails.
inline QImage RasterisePdfPage(const std::filesystem::path& Pdf, int32_t Dpi, int32_t Page = 1) {
  const std::filesystem::path prefix = Pdf.parent_path() / (Pdf.stem().string() + "-raster");
  const std::string cmd = "pdftocairo -r " + std::to_string(Dpi) + " -f " + std::to_string(Page) +
                          " -l " + std::to_string(Page) + " -singlefile -png '" + Pdf.string() +
                          "' '" + prefix.string() + "'";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << cmd;
  QImage img(QString::fromStdString(prefix.string() + ".png"));
  EXPECT_FALSE(img.isNull()) << "no picture from " << cmd;
  return img.convertToFormat(QImage::Format_RGB32);
}

/// The output of pdfinfo for Pdf ("Title: ...", "Pages: ...", one per line).
inline std::string PdfInfo(const std::filesystem::path& Pdf) {
  std::string out;
  if (FILE* f = popen(("pdfinfo '" + Pdf.string() + "'").c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, f) != nullptr) out += buf;
    EXPECT_EQ(pclose(f), 0) << "pdfinfo failed on " << Pdf;
  }
  return out;
}

/// Largest difference of the red, green and blue channels of two 0xAARRGGBB
/// pixels.
inline int32_t ChannelDistance(uint32_t a, uint32_t b) {
  int32_t d = 0;
  for (int shift : {0, 8, 16}) {
    const int32_t ca = static_cast<int32_t>((a >> shift) & 0xFF);
    const int32_t cb = static_cast<int32_t>((b >> shift) & 0xFF);
    d = std::max(d, std::abs(ca - cb));
  }
  return d;
}

}  // namespace zyl::test
