// The game's reading of the promo service's answers: whatever a server (or something posing as
// one) sends is either a record that writes back as text reading the same, or nothing with a
// reason; status texts never pass as data.

#include <string>

#include "FuzzSupport.h"
#include "app/PromoAnswer.h"

namespace {

template <class Record>
void Check(const std::optional<Record>& record, const std::string& why, PromoAnswer::Kind kind, std::size_t size) {
  if (!record) {
    fuzz::Check(!why.empty(), "a refused answer says why");
    return;
  }
  fuzz::Check(kind == PromoAnswer::Kind::Data, "only a data answer gives a record");
  fuzz::Check(size <= PromoAnswer::kMaxBytes, "an oversize answer gives nothing");
  const std::string written = VandrelCore::ToJsonText(*record);
  fuzz::Check(VandrelCore::FromJsonText<Record>(written) == *record,
              "a record read from an answer reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer = fuzz::Text(data, size);
  const PromoAnswer::Kind kind = PromoAnswer::Classify(answer);
  fuzz::Check((kind == PromoAnswer::Kind::Empty) == answer.empty(), "only an empty answer is empty");

  std::string why;
  const auto player = PromoAnswer::ParsePlayer(answer, &why);
  Check(player, why, kind, size);
  why.clear();
  const auto code = PromoAnswer::ParseCode(answer, &why);
  Check(code, why, kind, size);
  return 0;
}
