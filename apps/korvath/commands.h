#pragma once
// Subcommands of the korvath binary. Each lives in its own file and registers itself:
//   static const korvath_app::CommandRegistrar kSave{"save", "save dump FILE | save write JSON FILE", RunSave};
#include <functional>
#include <string>
#include <vector>

namespace korvath_app {

/// args excludes the binary and the subcommand name. Returns the process exit code.
using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
  std::string name;
  std::string usage;
  CommandFn run;
};

std::vector<Command>& Commands();

struct CommandRegistrar {
  CommandRegistrar(std::string name, std::string usage, CommandFn run) {
    Commands().push_back({std::move(name), std::move(usage), std::move(run)});
  }
};

}  // namespace korvath_app
