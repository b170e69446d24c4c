// The viewer without a window: opens files, renders the atlas's view
// (map, outlines of the other maps, landmarks) and writes it as PNG.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <ostream>

#include "geoatlas/zyl_geoatlas.h"

namespace zylviewer {

struct TSnapshotOptions {
  QString Output;  ///< PNG file to write
  int32_t Width = 1024, Height = 768;
  QStringList Paths;  ///< files and folders to open (see OpenPaths)
};

/// The folder opened when no paths are given: ZYL_SAMPLE_ATLAS when set,
/// else "sample-atlas" beside the program when it exists; empty otherwise.
QString SampleAtlasFolder(const QString& ProgramFolder);

/// The view of Atlas as it shows now, Width by Height pixels (the view is
/// resized to that first and keeps its TopLeft and Magnification).
QImage RenderView(zyl::TGeoAtlas& Atlas, int32_t Width, int32_t Height);

/// Runs the snapshot: resizes an atlas to the options' size (no command
/// panel), opens the paths (or the sample atlas folder), renders and writes
/// the PNG, printing its path on Out. Any error (nothing to open, a file
/// that cannot be opened, no map, the PNG not written) is printed on Err
/// and writes no PNG. Needs a QGuiApplication.
/// @return the exit code: 0 on success, 1 on any error.
int RunSnapshot(const TSnapshotOptions& Options, const QString& ProgramFolder, std::ostream& Out,
                std::ostream& Err);

/// Parses "WxH" (both 1..10000); false for anything else.
bool ParseSize(const QString& Text, int32_t& Width, int32_t& Height);

}  // namespace zylviewer
