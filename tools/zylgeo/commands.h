// The subcommands of the tool, by family. Each is defined in its family's
// cmd_*.cpp file and listed in cli_commands.cpp.
#pragma once

#include "tools/zylgeo/cli.h"

namespace zyl::cli {

// cmd_grid.cpp: UTM and UPS grids.
extern const Command kUtmCommand;
extern const Command kUtmInverseCommand;
extern const Command kUpsCommand;
extern const Command kUpsInverseCommand;
extern const Command kZoneCommand;

// cmd_tm.cpp: Transverse Mercator.
extern const Command kTmCommand;
extern const Command kTmInverseCommand;

// cmd_ellipsoids.cpp: the ellipsoid catalogue.
extern const Command kEllipsoidsCommand;

}  // namespace zyl::cli
