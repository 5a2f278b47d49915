// bendshot-tools hash: the game's digest of a text, for checking stored values by hand.

#include <iostream>
#include <memory>
#include <string>

#include "Tool.h"
#include "system/Crypto.h"

namespace {

const tools::Registration registration{
    "hash", "Prints the game's digest of TEXT (MD5, 32 lowercase hexadecimal digits)", [](CLI::App& cmd) {
      auto text = std::make_shared<std::string>();
      cmd.add_option("TEXT", *text, "The text, taken byte for byte (UTF-8)")->required();
      return [text] {
        std::cout << engine::Md5Hex(*text) << '\n';
        return 0;
      };
    }};

}  // namespace
