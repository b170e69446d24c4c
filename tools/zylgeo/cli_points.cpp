// The one-point-or-batch driver of the conversion subcommands.
#include "tools/zylgeo/cli_points.h"

#include <istream>
#include <ostream>
#include <vector>

#include "tools/zylgeo/cli_args.h"

namespace zyl::cli {

namespace {

// Accepts a count from min_fields to max_fields. Otherwise it builds the message: shape {3, 4, "E
// N Z [H]"} with 2 fields gives "expected 3 or 4 fields (E N Z [H]), got 2". The singular "field"
// appears only when max_fields is 1.
bool CheckCount(size_t count, const PointShape& shape, std::string& error) {
  if (count >= shape.min_fields && count <= shape.max_fields) return true;
  error = "expected ";
  error += std::to_string(shape.min_fields);
  if (shape.max_fields != shape.min_fields) error += " or " + std::to_string(shape.max_fields);
  error += shape.max_fields == 1 ? " field (" : " fields (";
  error += shape.names;
  error += "), got " + std::to_string(count);
  return false;
}

}  // namespace

int UsageError(std::string_view command, std::string_view message, Io& io) {
  io.err << "zylgeo " << command << ": " << message << "\nTry 'zylgeo " << command << " --help'.\n";
  return kExitUsage;
}

int RunPoints(std::string_view command, std::span<const std::string_view> positional,
              const PointShape& shape, const PointConverter& convert, Io& io) {
  std::string result;
  std::string error;
  // Command-line mode: a wrong field count is a usage error with a pointer to the help, while a
  // failed conversion prints only its message. Both return kExitUsage.
  if (!positional.empty()) {
    if (!CheckCount(positional.size(), shape, error)) return UsageError(command, error, io);
    if (!convert(positional, result, error)) {
      io.err << "zylgeo " << command << ": " << error << '\n';
      return kExitUsage;
    }
    io.out << result << '\n';
    return kExitOk;
  }

  std::string line;
  std::vector<std::string_view> fields;
  size_t line_no = 0;
  size_t points = 0;
  size_t failed = 0;
  // Batch mode: each line that is neither blank nor a comment counts as a point. A failing line is
  // reported and the loop goes on.
  while (std::getline(io.in, line)) {
    ++line_no;
    if (IsBlankOrComment(line)) continue;
    ++points;
    // The && chain stops at the first step that fails, so error holds that step's message.
    if (SplitFields(line, fields, error) && CheckCount(fields.size(), shape, error) &&
        convert(fields, result, error)) {
      io.out << result << '\n';
    } else {
      ++failed;
      io.err << "zylgeo " << command << ": line " << line_no << ": " << error << '\n';
    }
  }
  // getline also stops on end of input. Only bad() marks a read failure, and it takes precedence
  // over any failed points.
  if (io.in.bad()) {
    io.err << "zylgeo " << command << ": error reading standard input after line " << line_no
           << '\n';
    return kExitFailure;
  }
  // With 10 points read and 2 bad, this prints "2 of 10 points failed".
  if (failed > 0) {
    io.err << "zylgeo " << command << ": " << failed << " of " << points
           << (points == 1 ? " point" : " points") << " failed\n";
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace zyl::cli
