/*
 * Turns a promo service answer into a record or nothing. Classify sorts the text first, then Parse
 * checks its size and reads the JSON, handing any standard exception's message to the caller as
 * the reason.
 */
#include "app/PromoAnswer.h"

#include <exception>

namespace {

template <class Record>
std::optional<Record> Parse(std::string_view answer, std::string* why) {
  const auto refuse = [&](std::string reason) -> std::optional<Record> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  switch (PromoAnswer::Classify(answer)) {
    case PromoAnswer::Kind::Empty:
      return refuse("empty answer");
    case PromoAnswer::Kind::Status:
      return refuse("status answer");
    case PromoAnswer::Kind::Data:
      break;
  }
  // Checked before parsing, so an oversize text costs no JSON work; exactly 1048576 bytes still
  // passes.
  if (answer.size() > PromoAnswer::kMaxBytes)
    return refuse("answer of " + std::to_string(answer.size()) + " bytes is over the limit");
  try {
    return VandrelCore::FromJsonText<Record>(answer);
  } catch (const std::exception& e) {
    return refuse(e.what());
  }
}

}  // namespace

PromoAnswer::Kind PromoAnswer::Classify(std::string_view answer) {
  if (answer.empty()) return Kind::Empty;
  // The whole text must match, case included: a status word followed by a newline counts as data
  // and goes on to the JSON reader.
  if (answer == "Sccessfull" || answer == "SccessfullSccessfull" || answer == "FaildServer") return Kind::Status;
  return Kind::Data;
}

std::optional<VandrelCore::PromoUser> PromoAnswer::ParsePlayer(std::string_view answer, std::string* why) {
  return Parse<VandrelCore::PromoUser>(answer, why);
}

std::optional<VandrelCore::PromoCodeScript> PromoAnswer::ParseCode(std::string_view answer, std::string* why) {
  return Parse<VandrelCore::PromoCodeScript>(answer, why);
}
