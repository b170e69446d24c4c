#include "viewer_files.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "geomap/zyl_lmexchange.h"
#include "viewer_errors.h"

namespace zylviewer {

namespace {

using zyl::String;

String ToString(const QString& s) { return s.toStdU16String(); }
QString ToQString(const String& s) { return QString::fromStdU16String(s); }

// Index (1..N) of the map registered under Name, ASCII case ignored like
// the atlas's own look-up; 0 when none.
int32_t IndexOfMap(const zyl::TGeoAtlas& Atlas, const QString& Name) {
  for (int32_t i = 1; i <= Atlas.NumRegMaps(); ++i)
    if (ToQString(Atlas.Maps(i).MapFName).compare(Name, Qt::CaseInsensitive) == 0) return i;
  return 0;
}

// Every landmark added repaints the view: a long GPS track would repaint it
// thousands of times. Holds repaints back for a whole opening; Release
// repaints once.
class TPaintHold {
 public:
  explicit TPaintHold(zyl::TGeoMap& View) : FView(View), FHeld(View.SuppressPaint()) {
    FView.SetSuppressPaint(true);
  }
  ~TPaintHold() {
    if (FReleased) return;
    try {
      FView.SetSuppressPaint(FHeld);
    } catch (...) {  // leaving with another exception already: keep that one
    }
  }
  TPaintHold(const TPaintHold&) = delete;
  TPaintHold& operator=(const TPaintHold&) = delete;

  // A failure of the repaint is reported like those of the files.
  void Release(TOpenReport& Report) {
    FReleased = true;
    try {
      FView.SetSuppressPaint(FHeld);
    } catch (const std::exception& e) {
      Report.Errors << ErrorMessage(e);
    }
  }

 private:
  zyl::TGeoMap& FView;
  bool FHeld;
  bool FReleased = false;
};

class TOpener {
 public:
  TOpener(zyl::TGeoAtlas& Atlas, TOpenReport& Report) : FAtlas(Atlas), FReport(Report) {}

  void OpenPath(const QString& Path) {
    const QFileInfo info(Path);
    if (info.isDir()) return OpenFolder(info.absoluteFilePath());
    if (!info.exists()) return Fail(Path, QStringLiteral("no such file or folder"));
    const QString file = info.absoluteFilePath();
    try {
      switch (zyl::LandMarkFileFormat(ToString(file))) {
        case zyl::lffLandMarkXML:
          if (!RegisterMap(file) && !AddLandMarkXML(file))
            Fail(Path, QStringLiteral("neither a calibration nor a landmark file"));
          return;
        case zyl::lffGPX:
          return AddImported(
              zyl::ImportGpx(FAtlas.CurrentMap()->LandMarks(), ToString(file), ExchangeOptions()));
        case zyl::lffGeoJSON:
          return AddImported(zyl::ImportGeoJson(FAtlas.CurrentMap()->LandMarks(), ToString(file),
                                                ExchangeOptions()));
        case zyl::lffUnknown:
          break;
      }
      Fail(Path, QStringLiteral("unknown file type (expected .xml, .gpx, .geojson or .json)"));
    } catch (const std::exception& e) {
      Fail(Path, ErrorMessage(e));
    }
  }

  const QStringList& Registered() const { return FRegistered; }

 private:
  // A folder may hold anything beside the maps: XML files that are neither
  // calibrations nor landmark sets are not errors here.
  void OpenFolder(const QString& Folder) {
    const QFileInfoList entries =
        QDir(Folder).entryInfoList({QStringLiteral("*.xml"), QStringLiteral("*.XML")},
                                   QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
      const QString file = entry.absoluteFilePath();
      try {
        if (!RegisterMap(file)) AddLandMarkXML(file);
      } catch (const std::exception& e) {
        Fail(file, ErrorMessage(e));
      }
    }
  }

  bool RegisterMap(const QString& File) {
    if (!FAtlas.RegisterMap(ToString(File))) return false;
    ++FReport.MapsRegistered;
    FRegistered << File;
    return true;
  }

  // The landmark XML reader replaces a list: read into a scratch list and
  // append, so that every opened file stays on the map.
  bool AddLandMarkXML(const QString& File) {
    zyl::TLandMarkList scratch;
    if (!scratch.LoadLandMarks(ToString(File), u"")) return false;
    zyl::TGeoMap& view = *FAtlas.CurrentMap();
    for (int32_t i = 1; i <= scratch.NumLandMarks(); ++i) {
      const int32_t before = view.NumLandMarks();
      view.AddLandMark(scratch.LandMarkData(i));
      FReport.LandMarksAdded += view.NumLandMarks() - before;
    }
    return true;
  }

  void AddImported(const zyl::TLandMarkImportResult& Result) {
    FReport.LandMarksAdded += Result.Added;
    FReport.ItemsSkipped += static_cast<int32_t>(Result.Skipped.size());
  }

  static zyl::TLandMarkImportOptions ExchangeOptions() {
    zyl::TLandMarkImportOptions options;
    options.RoutePoints = true;
    options.TrackPoints = true;
    return options;
  }

  void Fail(const QString& Path, const QString& Reason) {
    FReport.Errors << QStringLiteral("%1: %2").arg(Path, Reason);
  }

  zyl::TGeoAtlas& FAtlas;
  TOpenReport& FReport;
  QStringList FRegistered;
};

// The least detailed of the maps registered now (the first of equals): an
// atlas opens on its overview, from where zoom clicks lead into the others.
QString Overview(const zyl::TGeoAtlas& Atlas, const QStringList& Registered) {
  QString best;
  double coarsest = -1;
  for (const QString& file : Registered) {
    const int32_t i = IndexOfMap(Atlas, file);
    if (i > 0 && Atlas.Maps(i).Resolution > coarsest) {
      coarsest = Atlas.Maps(i).Resolution;
      best = file;
    }
  }
  return best;
}

// After the paths were opened: the selector shows the map it showed before
// (Shown), else the least detailed map registered now is selected and fitted.
void SelectAfterOpening(zyl::TGeoAtlas& Atlas, const QString& Shown, const QStringList& Registered,
                        TOpenReport& Report) {
  if (const int32_t again = Shown.isEmpty() ? 0 : IndexOfMap(Atlas, Shown); again > 0) {
    Atlas.MapSelector()->SetItemIndex(again - 1);
    return;
  }
  const QString overview = Overview(Atlas, Registered);
  const int32_t index = IndexOfMap(Atlas, overview);
  if (index == 0) return;
  try {
    if (!Atlas.SelectMap(index)) {
      Report.Errors << QStringLiteral("%1: the map could not be read").arg(overview);
    } else if (Atlas.CurrentMap()->MapImgWidth() == 0) {
      Report.Errors << QStringLiteral("%1: map image \"%2\" not found")
                           .arg(overview, ToQString(Atlas.CurrentMap()->CalibData().MapFName));
    } else {
      Atlas.CurrentMap()->ZoomFitPage();
    }
  } catch (const std::exception& e) {
    Report.Errors << QStringLiteral("%1: %2").arg(overview, ErrorMessage(e));
  }
}

}  // namespace

TOpenReport OpenPaths(zyl::TGeoAtlas& Atlas, const QStringList& Paths) {
  TOpenReport report;
  // Registration clears the selector's selection; remember what it showed.
  const int32_t selected = Atlas.MapSelector()->ItemIndex() + 1;
  const QString shown = selected >= 1 && selected <= Atlas.NumRegMaps()
                            ? ToQString(Atlas.Maps(selected).MapFName)
                            : QString();
  TPaintHold hold(*Atlas.CurrentMap());
  TOpener opener(Atlas, report);
  for (const QString& path : Paths) opener.OpenPath(path);
  SelectAfterOpening(Atlas, shown, opener.Registered(), report);
  hold.Release(report);
  return report;
}

QString ErrorText(const TOpenReport& Report) { return Report.Errors.join(QLatin1Char('\n')); }

}  // namespace zylviewer
