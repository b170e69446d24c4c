// zylgeo: geodetic conversions on the command line. See cli.h.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "tools/zylgeo/cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Batch input from a pipe need not flush the output before every line read;
  // at a terminal each result should show as soon as its line is typed.
  if (isatty(STDIN_FILENO) == 0) std::cin.tie(nullptr);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  zyl::cli::Io io{std::cin, std::cout, std::cerr};
  return zyl::cli::RunTool(args, io);
}
