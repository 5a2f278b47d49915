// bendshot-tools: designer and support tools, one subcommand each.

#include <iostream>

#include "Tool.h"

namespace tools {
// Turns the registered tools into subcommands and runs the one named on the command line. The list
// is a function-local static, so Registration objects in other source files can add to it before
// main, whatever order those files are initialised in.
std::vector<ToolEntry>& Registry() {
  static std::vector<ToolEntry> entries;
  return entries;
}
}  // namespace tools

int main(int argc, char** argv) {
  CLI::App app{"Bendshot designer and support tools"};
  app.require_subcommand(1);
  std::vector<std::pair<CLI::App*, tools::Runner>> commands;
  for (const auto& entry : tools::Registry()) {
    CLI::App* cmd = app.add_subcommand(entry.name, entry.description);
    // Set-up runs for each tool before parsing, since it declares the options; only the chosen
    // tool's runner is called.
    commands.emplace_back(cmd, entry.setup(*cmd));
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help as a ParseError too: exit prints the text and returns 0 for it, while
    // real usage errors become 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  for (auto& [cmd, run] : commands) {
    if (!cmd->parsed()) continue;
    try {
      return run();
    } catch (const std::exception& e) {
      std::cerr << "bendshot-tools " << cmd->get_name() << ": " << e.what() << '\n';
      return 1;
    }
  }
  return 2;
}
