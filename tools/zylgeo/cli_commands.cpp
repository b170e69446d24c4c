// The command table: every subcommand of the tool, in the order of its help.
// A new subcommand is defined in its family's file and added here.
#include "tools/zylgeo/commands.h"

namespace zyl::cli {

std::span<const Command* const> Commands() {
  static const Command* const kTable[] = {
      &kUtmCommand, &kUtmInverseCommand, &kUpsCommand,  &kUpsInverseCommand,
      &kTmCommand,  &kTmInverseCommand,  &kZoneCommand, &kEllipsoidsCommand,
  };
  return kTable;
}

}  // namespace zyl::cli
