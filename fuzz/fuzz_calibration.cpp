// Fuzz target for the calibration file readers: each input is read as a file
// and as a stream, by the engine's reader and by ParseCalibData, with an
// empty identifier (the first set) and with the identifier "a". Beyond the
// sanitizers' checks it stops on: an exception other than the map module's
// error, counts outside the record's capacities, the two forms of a reader
// disagreeing, and a record that ParseCalibData read but that does not read
// back after being written (or is refused other than by the writer's rule,
// or partly written when refused).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "geomap/zyl_caldata.h"
#include "geomap/zyl_xmltext.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"

namespace {

using namespace zyl;

using fuzz::Require;
using fuzz::ScratchFile;

bool InCapacity(const TCalibData& d) {
  if (d.NumCalLines < 0 || d.NumCalLines > MaxCalLines) return false;
  if (d.NumCalQuads < 0 || d.NumCalQuads > MaxCalQuads) return false;
  for (int32_t k = 1; k <= d.NumCalLines; ++k) {
    if (d.CalLines[k].NumPoints < 0 || d.CalLines[k].NumPoints > MaxPointsPerCalLine) return false;
  }
  return true;
}

// Outcome of one read: result, error text (empty when none), record.
struct TOutcome {
  bool result = false;
  std::string error;
  TCalibData data;
  TCalibModel model = cmUndefined;
};

template <typename TRead>
TOutcome Run(TRead Read) {
  TOutcome o;
  try {
    o.result = Read(o);
  } catch (const EZYLGeoMapError& e) {
    o.error = e.what();
    if (o.error.empty()) o.error = "?";
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_calibration: unexpected exception: %s\n", e.what());
    std::abort();
  }
  Require(InCapacity(o.data), "counts outside the record's capacities");
  return o;
}

// The line readers of the two forms treat control bytes differently by
// design (a text file keeps them and ends a line at a lone CR, the stream
// reader drops them), so the forms are compared only on input whose
// control bytes are tabs and line ends.
bool PlainText(const uint8_t* Data, size_t Size) {
  for (size_t i = 0; i < Size; ++i) {
    if (Data[i] >= 32 || Data[i] == '\t' || Data[i] == '\n') continue;
    if (Data[i] == '\r' && i + 1 < Size && Data[i + 1] == '\n') continue;
    return false;
  }
  return true;
}

bool Same(const TOutcome& a, const TOutcome& b) {
  return a.result == b.result && a.error == b.error && a.model == b.model && a.data == b.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const String file = fuzz::WriteScratchFile(Data, Size);

  const bool plain = PlainText(Data, Size);
  for (const char16_t* id : {u"", u"a"}) {
    const auto stream = [&] {
      auto s = std::make_unique<TMemoryStream>();
      s->WriteBuffer(Data, static_cast<int64_t>(Size));
      s->SetPosition(0);
      return s;
    };
    const TOutcome pf = Run([&](TOutcome& o) { return ParseCalibData(file, id, o.data, o.model); });
    const TOutcome ps = Run([&](TOutcome& o) {
      auto s = stream();
      return ParseCalibData(s.get(), id, o.data, o.model);
    });
    Require(!plain || Same(pf, ps), "ParseCalibData: file and stream forms disagree");

    const auto engine = [&](bool FromFile) {
      return Run([&](TOutcome& o) {
        TGeoCalibration cal;
        cal.SetMapImageProvider([] { return TGeoCalibration::TMapImageInfo{640, 480, String()}; });
        bool r = false;
        try {
          if (FromFile) {
            r = cal.LoadCalDataFromXML(file, id);
          } else {
            auto s = stream();
            r = cal.LoadCalDataFromXML(s.get(), id);
          }
        } catch (...) {
          o.data = cal.CalibData();
          o.model = cal.CalibModel();
          throw;
        }
        o.data = cal.CalibData();
        o.model = cal.CalibModel();
        // Conversions over the loaded calibration must stay quiet.
        bool valid = false;
        int32_t x = 0, y = 0;
        cal.CalcLatitude(10, 20, valid);
        cal.CalcPixelCoords(45, 9, x, y);
        double qx = 0, qy = 0;
        cal.CalibQuality(qx, qy);
        return r;
      });
    };
    const TOutcome ef = engine(true);
    const TOutcome es = engine(false);
    Require(!plain || Same(ef, es), "engine reader: file and stream forms disagree");

    // What ParseCalibData read writes out and reads back without an error,
    // unless a text holds what the writer refuses (a text file keeps control
    // characters the dialect cannot carry); a refusal writes nothing.
    if (pf.result && pf.error.empty()) {
      const String out = ScratchFile(".out");
      TTextFile w;
      w.Rewrite(out);
      bool refused = false;
      try {
        WriteRawCalDataToOpenXMLFile(w, true, u"a", pf.data, pf.model);
      } catch (const EZYLGeoMapError&) {
        refused = true;
      }
      w.Close();
      const bool writable = UnwritableAttributeReason(pf.data.MapFName).empty() &&
                            UnwritableAttributeReason(pf.data.Caption).empty();
      Require(refused != writable,
              "the writer refused a writable record or wrote an unwritable one");
      if (refused) {
        Require(FileSize(out) == 0, "a refused record was partly written");
      } else {
        const TOutcome back =
            Run([&](TOutcome& o) { return ParseCalibData(out, u"a", o.data, o.model); });
        Require(back.result && back.error.empty(), "a written record does not read back");
        Require(back.data.NumCalLines == pf.data.NumCalLines &&
                    back.data.NumCalQuads == pf.data.NumCalQuads && back.model == pf.model &&
                    back.data.MapFName == pf.data.MapFName && back.data.Caption == pf.data.Caption,
                "a written record reads back differently");
      }
    }
  }
  return 0;
}
