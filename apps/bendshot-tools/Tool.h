#pragma once
// Subcommands of bendshot-tools register themselves here, one file each:
//
//   static const tools::Registration hash{"hash", "Prints the game's digest of TEXT",
//     [](CLI::App& cmd) {
//       auto text = std::make_shared<std::string>();
//       cmd.add_option("TEXT", *text)->required();
//       return [text] { std::cout << ...; return 0; };
//     }};
//
// The set-up function adds the subcommand's options and returns what runs it (its exit code).

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

namespace tools {

using Runner = std::function<int()>;
using Setup = std::function<Runner(CLI::App& command)>;

struct ToolEntry {
  std::string name;
  std::string description;
  Setup setup;
};

std::vector<ToolEntry>& Registry();

struct Registration {
  Registration(std::string name, std::string description, Setup setup) {
    Registry().push_back({std::move(name), std::move(description), std::move(setup)});
  }
};

}  // namespace tools
