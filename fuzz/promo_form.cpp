// The promo service's form reader and the three request validators: any body is read or
// refused with a reason, never a crash, and what is accepted keeps the rules the service and
// its database rely on.

#include <string>

#include "FuzzSupport.h"
#include "promo/PromoForm.h"

// The form is also parsed on its own, so that each validator, given the same raw body, can be held
// against it: an accepted request implies form.ok(), whatever the validator did to get there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::Text(data, size);

  const promo::FormFields form = promo::ParseForm(body);
  if (form.ok()) {
    fuzz::Check(body.size() <= promo::kMaxFormBytes, "an oversize form is refused");
    fuzz::Check(form.fields.size() <= promo::kMaxFormFields, "at most 16 fields");
    // Each field is compared only with those before it, which covers every pair once: three fields
    // give (1,0), (2,0) and (2,1).
    for (std::size_t i = 0; i < form.fields.size(); ++i) {
      fuzz::Check(!form.fields[i].first.empty(), "every field has a name");
      for (std::size_t j = 0; j < i; ++j)
        fuzz::Check(form.fields[j].first != form.fields[i].first, "no field is repeated");
    }
  } else {
    fuzz::Check(form.fields.empty(), "a refused form carries no fields");
  }

  const auto table = promo::ReadCodeTableQuery(body);
  // Comparing the two booleans catches both wrong outcomes: a request that comes with an error,
  // and a refusal that gives no reason.
  fuzz::Check(table.request.has_value() == table.error.empty(), "a code-table query or a reason");
  if (table.request) {
    fuzz::Check(form.ok(), "a query comes from a well-formed form");
    fuzz::Check(promo::IsValidGameName(table.request->game), "the game name keeps its rule");
  }

  const auto player = promo::ReadPlayerQuery(body);
  fuzz::Check(player.request.has_value() == player.error.empty(), "a player query or a reason");
  if (player.request) {
    fuzz::Check(form.ok(), "a query comes from a well-formed form");
    fuzz::Check(promo::IsValidGameName(player.request->game), "the game name keeps its rule");
    fuzz::Check(promo::IsValidPlayerName(player.request->player), "the player name keeps its rule");
    fuzz::Check(player.request->count >= 0 && player.request->count <= promo::kMaxPlayerRecords, "count is capped");
  }

  const auto report = promo::ReadRedemptionReport(body);
  fuzz::Check(report.request.has_value() == report.error.empty(), "a report or a reason");
  if (report.request) {
    fuzz::Check(form.ok(), "a report comes from a well-formed form");
    fuzz::Check(promo::IsValidGameName(report.request->game), "the game name keeps its rule");
    fuzz::Check(promo::IsValidPlayerName(report.request->player), "the player name keeps its rule");
    fuzz::Check(report.request->codeId >= 0, "a code id is not negative");
    // The id is parsed again from the raw field, so a report holding some other valid id fails
    // too. The local name promo does not hide the namespace in promo::ParseCodeId, because a name
    // before :: is looked up only among namespaces, types and templates.
    const auto promo = form.Find("Promo");
    fuzz::Check(promo && promo::ParseCodeId(*promo) == report.request->codeId, "the id is the one sent");
  }
  return 0;
}
