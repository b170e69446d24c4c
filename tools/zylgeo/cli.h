// The zylgeo command-line tool: the subcommand record, the tool's streams and
// exit codes, and the dispatcher. Each family of subcommands lives in its own
// cmd_*.cpp file and registers its commands there with a CommandRegistrar, so
// adding a subcommand touches only its family's file.
#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace zyl::cli {

/// Exit codes of the tool.
inline constexpr int kExitOk = 0;
/// The output could not be written.
inline constexpr int kExitFailure = 1;
/// Bad arguments or bad input (in batch mode: at least one line failed).
inline constexpr int kExitUsage = 2;
/// The output was written, but items of the input could not be stored and
/// were left out (each is named on standard error).
inline constexpr int kExitSkipped = 3;

/// The streams a subcommand reads and writes.
struct Io {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

/// Command-line arguments; the views refer to argv or to test data.
using Args = std::span<const std::string_view>;

/// Runs a subcommand on the arguments after its name; returns the exit code.
/// `--help` never reaches a handler: the dispatcher answers it.
using CommandHandler = int (*)(Args args, Io& io);

/// One subcommand of the tool.
struct Command {
  std::string_view name;     ///< as typed, e.g. "utm-inverse"
  std::string_view summary;  ///< one line for the tool's command list
  std::string_view help;     ///< full help: usage line first, then details
  CommandHandler run;
};

/// Adds a subcommand to the tool when the program starts. Define one static
/// registrar per command, beside the command: `static CommandRegistrar r(kUtm, 100);`.
/// Order places the command in the tool's help: 100s grid projections,
/// 200s geocentric, 300s datums, 400s countries, 500s database, 600s calibration,
/// 700s landmarks, 800s drawing (atlas build, render).
class CommandRegistrar {
 public:
  CommandRegistrar(const Command& Command, int Order);
};

/// Every registered subcommand, in the order the tool's help lists them.
std::span<const Command* const> Commands();

/// The subcommand called `name`, or nullptr.
const Command* FindCommand(std::string_view name);

/// The whole tool: `args` are the arguments after the program name.
/// Returns the process exit code.
int RunTool(Args args, Io& io);

}  // namespace zyl::cli
