// The tool's entry: global options, help, and dispatch to a subcommand.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/rtl/zyl_exception.h"
#include "tools/zylgeo/cli.h"

#ifndef ZYLGEO_VERSION
#define ZYLGEO_VERSION "unknown"
#endif

namespace zyl::cli {

namespace {

void WriteToolHelp(std::ostream& os) {
  os << "Usage: zylgeo COMMAND [ARGUMENTS] [OPTIONS]\n"
        "       zylgeo COMMAND --help | zylgeo help COMMAND\n"
        "       zylgeo --help | --version\n"
        "\n"
        "Geodetic conversions on the command line. Geographic positions are decimal\n"
        "degrees, latitude first, north and east positive; grid coordinates are metres.\n"
        "\n"
        "Commands:\n";
  size_t width = 0;
  for (const Command* c : Commands()) width = std::max(width, c->name.size());
  for (const Command* c : Commands()) {
    os << "  " << c->name << std::string(width + 2 - c->name.size(), ' ') << c->summary << '\n';
  }
  os << "\n"
        "Batch use: a conversion command given no coordinates reads one point per line\n"
        "from standard input and writes one result line per point. Blank lines and\n"
        "lines starting with '#' are skipped; fields are separated by blanks, tabs or\n"
        "a comma. A bad line is reported on standard error with its line number and\n"
        "the other lines are still converted.\n"
        "\n"
        "Numbers are plain decimals (52.5, -33.9, 1e3); anything else in a field,\n"
        "including nan and inf, is an error.\n"
        "\n"
        "Exit status: 0 success; 2 bad arguments or bad input (in batch mode: at\n"
        "least one line failed); 1 input or output could not be read or written.\n";
}

bool IsHelp(std::string_view a) { return a == "--help" || a == "-h"; }

int UnknownCommand(std::string_view name, Io& io) {
  io.err << "zylgeo: unknown command '" << name << "'\nTry 'zylgeo --help'.\n";
  return kExitUsage;
}

int Dispatch(Args args, Io& io) {
  if (args.empty()) {
    io.err << "zylgeo: no command given\n";
    WriteToolHelp(io.err);
    return kExitUsage;
  }
  const std::string_view first = args[0];
  if (IsHelp(first) || (first == "help" && args.size() == 1)) {
    WriteToolHelp(io.out);
    return kExitOk;
  }
  if (first == "--version") {
    io.out << "zylgeo " << ZYLGEO_VERSION << '\n';
    return kExitOk;
  }
  if (first == "help") {
    if (args.size() > 2) {
      io.err << "zylgeo help: give one command name\n";
      return kExitUsage;
    }
    const Command* c = FindCommand(args[1]);
    if (c == nullptr) return UnknownCommand(args[1], io);
    io.out << c->help;
    return kExitOk;
  }
  if (first.starts_with('-')) {
    io.err << "zylgeo: unknown option '" << first << "' (options follow the command)\n"
           << "Try 'zylgeo --help'.\n";
    return kExitUsage;
  }
  const Command* c = FindCommand(first);
  if (c == nullptr) return UnknownCommand(first, io);
  const Args rest = args.subspan(1);
  for (std::string_view a : rest) {
    if (a == "--") break;
    if (IsHelp(a)) {
      io.out << c->help;
      return kExitOk;
    }
  }
  // A library error that a subcommand leaves to the tool is its message and
  // exit status 1, never an abort.
  try {
    return c->run(rest, io);
  } catch (const zyl::Exception& e) {
    io.err << "zylgeo " << c->name << ": " << e.what() << '\n';
  } catch (const std::filesystem::filesystem_error& e) {
    io.err << "zylgeo " << c->name << ": " << e.what() << '\n';
  }
  return kExitFailure;
}

}  // namespace

const Command* FindCommand(std::string_view name) {
  for (const Command* c : Commands()) {
    if (c->name == name) return c;
  }
  return nullptr;
}

int RunTool(Args args, Io& io) {
  int rc = Dispatch(args, io);
  // A full disk or a closed pipe must not pass for success.
  if (!io.out.flush()) {
    io.err << "zylgeo: error writing standard output\n";
    rc = kExitFailure;
  }
  return rc;
}

}  // namespace zyl::cli
