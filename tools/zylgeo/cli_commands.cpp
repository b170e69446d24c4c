// The registry of subcommands: filled by the CommandRegistrar objects of the
// cmd_*.cpp files while the program starts, read by the dispatcher.
#include <algorithm>
#include <utility>
#include <vector>

#include "tools/zylgeo/cli.h"

namespace zyl::cli {

namespace {

struct Registry {
  std::vector<std::pair<int, const Command*>> entries;
  std::vector<const Command*> sorted;
};

// A function-local static, so that registrars in any file may run first.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

CommandRegistrar::CommandRegistrar(const Command& Command, int Order) {
  Registry& r = TheRegistry();
  r.entries.emplace_back(Order, &Command);
  r.sorted.clear();
}

std::span<const Command* const> Commands() {
  Registry& r = TheRegistry();
  if (r.sorted.empty()) {
    std::stable_sort(r.entries.begin(), r.entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& e : r.entries) r.sorted.push_back(e.second);
  }
  return r.sorted;
}

}  // namespace zyl::cli
