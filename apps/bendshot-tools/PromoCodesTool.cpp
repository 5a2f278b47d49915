// bendshot-tools promo-codes: the promo window's developer tools without the game's window.
//
//   promo-codes create100 [--out DIR]      100 codes (ids 0-99) -> DIR/Resources/Promo*.json
//   promo-codes create-json --key K --reward gold:500 --reward item:skin3 [--date D]
//   promo-codes random-string [SIZE] [--upper]
//
// Codes made here go to players, so they are drawn from the system's cryptographic source,
// never from a seeded generator (the in-game tool's default seed repeats its codes every run).

#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tool.h"
#include "core/MetaData.h"
#include "menu/PromoCodeUI.h"
#include "system/Crypto.h"

namespace {

// Three subcommands share one runner, which checks which of them was parsed. SecureString draws
// each letter separately and gives an empty string for size 0; it supplies both the codes of
// create100 and the output of random-string. For create-json, ParseReward turns each reward text
// into a Promo, and PromoCodeUI seals the finished campaign. Bad reward text is reported by
// throwing, so it ends the run before any record is printed.
std::string SecureString(int size, bool lowerCase) {
  std::string out;
  for (int i = 0; i < size; ++i) out += static_cast<char>((lowerCase ? 'a' : 'A') + engine::SecureRandomBelow(26));
  return out;
}

// "gold:500" or "item:skin3".
VandrelCore::Promo ParseReward(const std::string& text) {
  // Only the first colon splits the text. Without one, the whole text is the kind and the rest is
  // empty, so a bare "gold" fails the number check below.
  const auto colon = text.find(':');
  const std::string kind = text.substr(0, colon), what = colon == std::string::npos ? "" : text.substr(colon + 1);
  VandrelCore::Promo p;
  if (kind == "gold") {
    int value = -1;
    const auto [end, ec] = std::from_chars(what.data(), what.data() + what.size(), value);
    // from_chars stops at the first character it can't use, so the end check is what refuses
    // "500x" or "5:0". A number too large for int sets ec, and "-3" parses but is refused as
    // negative.
    if (ec != std::errc{} || end != what.data() + what.size() || value < 0)
      throw std::invalid_argument("--reward " + text + ": gold needs a whole number of 0 or more (gold:500)");
    p.category = MetaData::Category::VirtualCurrency;
    p.vc = MetaData::VirtualCurrency::Gold;
    p.value = value;
    return p;
  }
  if (kind == "item") {
    const auto type = MetaData::FromName<MetaData::TypeItem>(what);
    // TypeItem has a none member, so finding a name is not enough: none is refused as a reward
    // too.
    if (!type || *type == MetaData::TypeItem::none)
      throw std::invalid_argument("--reward " + text + ": no item named \"" + what +
                                  "\" (skin1..skin36, ball1..ball42)");
    p.category = MetaData::Category::VirtualItem;
    p.vi = *type;
    p.value = 1;
    return p;
  }
  throw std::invalid_argument("--reward " + text + ": expected gold:N or item:NAME");
}

const tools::Registration registration{
    "promo-codes", "Makes promo code tables and campaign records for the promo service", [](CLI::App& cmd) {
      // Exactly one subcommand must be given, which is why the runner can treat "neither of the
      // first two" as random-string.
      cmd.require_subcommand(1);
      // The option values live in shared pointers because parsing fills them after this function
      // returns; the runner's [=] copies the pointers, not the values, and so sees what was
      // parsed.
      auto out = std::make_shared<std::string>(".");
      CLI::App* create100 = cmd.add_subcommand(
          "create100",
          "Writes 100 new codes (ids 0-99) as DIR/Resources/Promo.json, PromoKeys.json (the plain codes) "
          "and PromoHash.json (the digests, for the service); prints the digest table");
      create100->add_option("--out", *out, "Folder to write Resources/ into (default: the current folder)");

      auto key = std::make_shared<std::string>();
      auto date = std::make_shared<std::string>();
      auto rewards = std::make_shared<std::vector<std::string>>();
      CLI::App* createJson =
          cmd.add_subcommand("create-json", "Prints a campaign record with its key replaced by the key's digest");
      // Required here binds only create-json; the other two subcommands parse without a key.
      createJson->add_option("--key", *key, "The campaign's key")->required();
      createJson->add_option("--date", *date, "The campaign's date text (carried, not read by the game)");
      createJson->add_option("--reward", *rewards, "gold:N or item:NAME, in slot order (repeatable)")->required();

      auto size = std::make_shared<int>(8);
      auto upper = std::make_shared<bool>(false);
      CLI::App* random =
          cmd.add_subcommand("random-string", "Prints SIZE random letters, a to z (A to Z with --upper)");
      // The range keeps the size from being negative and bounds the output; 0 is allowed and
      // prints an empty line.
      random->add_option("SIZE", *size, "How many letters (default 8)")->check(CLI::Range(0, 4096));
      random->add_flag("--upper", *upper, "Capital letters");

      return [=]() {
        if (create100->parsed()) {
          // Eight lower-case letters give 26^8, about 209 billion, possible codes, so a repeat
          // among 100 draws is very unlikely.
          const VandrelCore::PWPromo table = PromoCodeUI::MakeCodeTable(100, [] { return SecureString(8, true); });
          const std::string digests = PromoCodeUI::WriteCodeTables(table, *out);
          // This note goes to standard error so that standard output carries only the digest
          // table.
          std::cerr << "promo-codes: 100 codes in " << (std::filesystem::path(*out) / "Resources").string()
                    << " (Promo.json and PromoKeys.json hold the plain codes: mode 0600, keep them private)\n";
          std::cout << digests << '\n';
          return 0;
        }
        if (createJson->parsed()) {
          VandrelCore::PromoCode campaign;
          campaign.promoCodeKey = *key;
          campaign.dateTime = *date;
          // Rewards are added in command-line order, which is their slot order.
          for (const auto& r : *rewards) campaign.listPromo.push_back(ParseReward(r));
          std::cout << PromoCodeUI::SealCampaign(campaign) << '\n';
          return 0;
        }
        // The flag asks for capitals while SecureString takes lowerCase, hence the negation.
        std::cout << SecureString(*size, !*upper) << '\n';
        return 0;
      };
    }};

}  // namespace
