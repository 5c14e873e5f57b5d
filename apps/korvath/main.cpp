// korvath: one binary, a subcommand each for the window game, the headless runner, the save tool
// and the benchmarks.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/korvath/commands.h"

namespace korvath_app {
// The list is a local static, built on first call, because registrars in other source files add to
// it before main, in no fixed order between files.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}
}  // namespace korvath_app

namespace {

void PrintHelp() {
  std::printf("korvath: a third-person shooter.\n\nUsage: korvath COMMAND [ARGS]\n\nCommands:\n");
  // Sorts a copy, leaving the registry in registration order.
  auto commands = korvath_app::Commands();
  std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& c : commands) std::printf("  %s\n", c.usage.c_str());
  std::printf("\nRun `korvath COMMAND --help` for the options of one command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp();
    // Help that was asked for is a success; a bare call exits with 2, like an unknown command.
    return args.empty() ? 2 : 0;
  }
  for (const auto& c : korvath_app::Commands()) {
    // The first command with a matching name wins, and it gets the arguments after its own name.
    if (c.name == args[0]) return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  std::fprintf(stderr, "korvath: unknown command '%s'\n\n", args[0].c_str());
  PrintHelp();
  return 2;
}
