// The one-point-or-batch driver of the conversion subcommands: a point given
// on the command line is converted once; without one, standard input is read
// line by line and every point is converted, bad lines being reported with
// their line number while the others go on.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "tools/zylgeo/cli.h"

namespace zyl::cli {

/// How many fields one point has, and their names for messages.
struct PointShape {
  size_t min_fields;
  size_t max_fields;
  std::string_view names;  ///< e.g. "LAT LON" or "EASTING NORTHING ZONE [HEMISPHERE]"
};

/// Converts the fields of one point (their count already checked) into one
/// output line without the newline; returns false with a message instead.
using PointConverter = std::function<bool(std::span<const std::string_view> fields,
                                          std::string& line, std::string& error)>;

/// Converts the point in `positional`, or every point of io.in when
/// `positional` is empty. Messages go to io.err as "zylgeo COMMAND: ..." and,
/// in batch mode, name the line ("line 3: ..."). Returns kExitOk when every
/// point converted, kExitUsage when any failed, kExitFailure when the input
/// could not be read.
int RunPoints(std::string_view command, std::span<const std::string_view> positional,
              const PointShape& shape, const PointConverter& convert, Io& io);

/// Writes "zylgeo COMMAND: MESSAGE" and a pointer to the command's help to
/// io.err; returns kExitUsage.
int UsageError(std::string_view command, std::string_view message, Io& io);

}  // namespace zyl::cli
