// The tool's entry: global options, help, and dispatch to a subcommand.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/zyl_exception.h"
#include "tools/zylgeo/cli.h"

#ifndef ZYLGEO_VERSION
#define ZYLGEO_VERSION "unknown"
#endif

namespace zyl::cli {

namespace {

void WriteToolHelp(std::ostream& os) {
  os << "Usage: zylgeo COMMAND [ARGUMENTS] [OPTIONS]\n"
        "       zylgeo COMMAND [SUBCOMMAND] --help | zylgeo help COMMAND [SUBCOMMAND]\n"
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

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

bool Indented(std::string_view line, size_t n) {
  return line.size() > n && line.find_first_not_of(' ') >= n;
}

// The help of a nested subcommand (`landmarks convert`, `db create`), cut
// from its command's help: the usage lines that name it (or the generic one
// with SUBCOMMAND replaced), its entry in the list of subcommands, and the
// command's Options and Exit codes paragraphs. Empty when Sub is not one of
// the command's subcommands.
std::string SubcommandHelp(const Command& c, std::string_view Sub) {
  const std::vector<std::string_view> lines = Lines(c.help);
  const std::string named = "zylgeo " + std::string(c.name) + " " + std::string(Sub);
  const std::string generic = "zylgeo " + std::string(c.name) + " SUBCOMMAND";
  std::string usage, generic_usage, entry, tail;
  // The usage paragraph: the first one.
  size_t i = 0;
  for (bool keep = false; i < lines.size() && !lines[i].empty(); ++i) {
    const std::string_view l = lines[i];
    const size_t at = l.find("zylgeo ");
    if (at == std::string_view::npos) {
      if (keep) usage += std::string(l) + '\n';  // continuation of a named usage line
      continue;
    }
    const std::string_view call = l.substr(at);
    keep = call == named || call.starts_with(named + " ");
    if (keep) {
      usage += (usage.empty() ? "Usage: " : "       ") + std::string(call) + '\n';
    } else if (call.starts_with(generic + " ")) {
      generic_usage = "Usage: " + named + std::string(call.substr(generic.size())) + '\n';
    }
  }
  if (usage.empty()) usage = generic_usage;
  // The entry: "  SUB" at the margin of two, then its deeper lines.
  for (; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    if (entry.empty()) {
      const std::string head = "  " + std::string(Sub);
      if (l == head || (l.starts_with(head + " ") && !Indented(l, 3)))
        entry = std::string(l) + '\n';
    } else if (Indented(l, 3)) {
      entry += std::string(l) + '\n';
    } else {
      break;
    }
  }
  if (usage.empty() || entry.empty()) return {};
  for (size_t p = 0; p < lines.size(); ++p) {
    if (!lines[p].starts_with("Options:") && !lines[p].starts_with("Exit code")) continue;
    for (; p < lines.size() && !lines[p].empty(); ++p) tail += std::string(lines[p]) + '\n';
    tail += '\n';
  }
  std::string help = usage + '\n' + entry + '\n' + tail;
  help += "See 'zylgeo " + std::string(c.name) + " --help' for every subcommand.\n";
  return help;
}

// Answers a request for help among a command's arguments: the help of the
// nested subcommand the first argument names, else the command's own.
void WriteCommandHelp(const Command& c, Args rest, Io& io) {
  if (!rest.empty() && !rest[0].starts_with('-')) {
    const std::string sub = SubcommandHelp(c, rest[0]);
    if (!sub.empty()) {
      io.out << sub;
      return;
    }
  }
  io.out << c.help;
}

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
    const Command* c = FindCommand(args[1]);
    if (c == nullptr) return UnknownCommand(args[1], io);
    if (args.size() > 3 || (args.size() == 3 && SubcommandHelp(*c, args[2]).empty())) {
      io.err << "zylgeo help: give one command name, and one of its subcommands\n";
      return kExitUsage;
    }
    WriteCommandHelp(*c, args.subspan(2), io);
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
      WriteCommandHelp(*c, rest, io);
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
