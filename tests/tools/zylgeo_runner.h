// Runs the built zylgeo binary as a child process: for the tests of every
// family of subcommands.
#pragma once

#include <string>
#include <vector>

namespace zyl::testing {

struct ZylgeoResult {
  int code = -1;    ///< exit status (128 + signal number when killed)
  std::string out;  ///< standard output
  std::string err;  ///< standard error
};

/// Runs zylgeo with `args` and `input` on standard input. Standard output goes
/// to a temporary file, or to `stdout_path` when given (then `out` stays empty).
ZylgeoResult RunZylgeo(const std::vector<std::string>& args, const std::string& input = {},
                       const char* stdout_path = nullptr);

}  // namespace zyl::testing
