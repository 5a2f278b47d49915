/*
 * Turns a raw form body into a checked request or an error message. ParseForm splits and decodes
 * the body, then each Read function at the end passes the fields to shared readers for game,
 * player and count. The first failure ends the work and supplies the message. Fields that no
 * reader asks for are ignored.
 */
#include "promo/PromoForm.h"

#include <charconv>

namespace promo {
namespace {

// The -1 for a character that is not a hex digit lets DecodeComponent test both digits of an
// escape by sign.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding with '+' as a space, as form encoding has it; false on a broken escape.
bool DecodeComponent(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // Both digits must lie inside the text: in "a%2" the escape starts at 1 and 1 + 2 reaches
      // the size 3, so it is refused before reading past the end.
      if (i + 2 >= in.size()) return false;
      const int hi = HexValue(in[i + 1]);
      const int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      // "%41" gives 4 * 16 + 1 = 65, an 'A'. Any byte can result, including zero, so the content
      // checks must run on decoded text.
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// The product name arrives twice ("namegame" and "NameGame"); either may be missing, but two
// different names mean a confused client.
bool ReadGame(const FormFields& form, std::string& game, std::string& error) {
  const auto lower = form.Find("namegame");
  const auto upper = form.Find("NameGame");
  if (!lower && !upper) {
    error = "namegame is missing";
    return false;
  }
  if (lower && upper && *lower != *upper) {
    error = "namegame and NameGame differ";
    return false;
  }
  // When both spellings are present they are equal by now, so either would serve.
  const std::string_view name = lower ? *lower : *upper;
  if (!IsValidGameName(name)) {
    error = "namegame must be 1 to 64 letters, digits, spaces, '.', '_' or '-'";
    return false;
  }
  game = std::string(name);
  return true;
}

bool ReadPlayer(const FormFields& form, std::string& player, std::string& error) {
  const auto name = form.Find("PlayerName");
  if (!name) {
    error = "PlayerName is missing";
    return false;
  }
  if (!IsValidPlayerName(*name)) {
    error = "PlayerName must be 1 to 64 bytes of UTF-8 text without control characters";
    return false;
  }
  player = std::string(*name);
  return true;
}

// "count" is optional; when given it is a decimal number. Large values are capped.
bool ReadCount(const FormFields& form, int32_t fallback, int32_t& count, std::string& error) {
  const auto text = form.Find("count");
  if (!text) {
    count = fallback;
    return true;
  }
  // An empty "count=" is an error and does not fall back. Nine digits reach at most 999999999,
  // which fits an int32, so the from_chars result needs no check; signs and spaces are refused
  // here too.
  if (text->empty() || text->size() > 9 || text->find_first_not_of("0123456789") != std::string_view::npos) {
    error = "count must be a decimal number";
    return false;
  }
  int32_t value = 0;
  std::from_chars(text->data(), text->data() + text->size(), value);
  count = value > kMaxPlayerRecords ? kMaxPlayerRecords : value;
  return true;
}

// Leaves the request empty whenever there is an error, so a caller can test either member.
template <class Request>
FormResult<Request> Fail(std::string error) {
  return FormResult<Request>{std::nullopt, std::move(error)};
}

}  // namespace

// The returned view points into the stored string, so it is valid only while the form lives and
// its fields stay unchanged.
std::optional<std::string_view> FormFields::Find(std::string_view name) const {
  for (const auto& [key, value] : fields)
    if (key == name) return std::string_view(value);
  return std::nullopt;
}

FormFields ParseForm(std::string_view body) {
  FormFields form;
  if (body.size() > kMaxFormBytes) {
    form.error = "form is larger than 4096 bytes";
    return form;
  }
  std::size_t start = 0;
  // An empty body passes through once, finds an empty pair at the end and yields a form with no
  // fields and no error. Stray separators, as in "a=1&&b=2&", are skipped.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(start, end - start);
    // Moves on before the checks below, so that the continue for an empty pair can't repeat the
    // same position.
    start = end + 1;
    if (pair.empty()) {
      if (end == body.size()) break;
      continue;
    }
    // Splitting comes before decoding, so an escaped "%26" or "%3D" stays part of the text. Only
    // the first '=' counts: "a=b=c" has the value "b=c", and a bare "a" has an empty value.
    const std::size_t eq = pair.find('=');
    const std::string_view rawName = pair.substr(0, eq);
    const std::string_view rawValue = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    std::string name, value;
    if (!DecodeComponent(rawName, name) || !DecodeComponent(rawValue, value)) {
      form.fields.clear();
      form.error = "form has a broken percent escape";
      return form;
    }
    if (name.empty()) {
      form.fields.clear();
      form.error = "form has a field without a name";
      return form;
    }
    // Compared after decoding, so "a" and "%61" are the same field. Refusing repeats is what lets
    // Find return the first match as the only one.
    if (form.Find(name)) {
      form.fields.clear();
      // The client's own name is echoed only if it passes the plain character rule, which keeps
      // control bytes out of the message.
      form.error = "form repeats the field " + (IsValidGameName(name) ? name : std::string("(unprintable)"));
      return form;
    }
    // Tested before adding, so the sixteenth field is accepted and the seventeenth refused.
    if (form.fields.size() == kMaxFormFields) {
      form.fields.clear();
      form.error = "form has more than 16 fields";
      return form;
    }
    form.fields.emplace_back(std::move(name), std::move(value));
    if (end == body.size()) break;
  }
  return form;
}

FormResult<CodeTableQuery> ReadCodeTableQuery(std::string_view body) {
  const FormFields form = ParseForm(body);
  if (!form.ok()) return Fail<CodeTableQuery>(form.error);
  CodeTableQuery query;
  std::string error;
  if (!ReadGame(form, query.game, error)) return Fail<CodeTableQuery>(error);
  return {std::move(query), {}};
}

FormResult<PlayerQuery> ReadPlayerQuery(std::string_view body) {
  const FormFields form = ParseForm(body);
  if (!form.ok()) return Fail<PlayerQuery>(form.error);
  PlayerQuery query;
  std::string error;
  // The || chain stops at the first reader that fails, so the error holds that reader's message.
  // Without a count the query asks for 100 records.
  if (!ReadGame(form, query.game, error) || !ReadPlayer(form, query.player, error) ||
      !ReadCount(form, 100, query.count, error))
    return Fail<PlayerQuery>(error);
  // The game sends an empty "Promo" here; anything else would be a report sent to the wrong
  // address, which must not pass silently as a query.
  if (const auto promo = form.Find("Promo"); promo && !promo->empty())
    return Fail<PlayerQuery>("Promo must be empty when asking for a player's redemptions");
  return {std::move(query), {}};
}

FormResult<RedemptionReport> ReadRedemptionReport(std::string_view body) {
  const FormFields form = ParseForm(body);
  if (!form.ok()) return Fail<RedemptionReport>(form.error);
  RedemptionReport report;
  std::string error;
  // The count has no use in a report, but it is still read so that a malformed one is refused.
  int32_t ignoredCount = 0;
  if (!ReadGame(form, report.game, error) || !ReadPlayer(form, report.player, error) ||
      !ReadCount(form, 0, ignoredCount, error))
    return Fail<RedemptionReport>(error);
  const auto promo = form.Find("Promo");
  if (!promo) return Fail<RedemptionReport>("Promo is missing");
  const auto id = ParseCodeId(*promo);
  if (!id) return Fail<RedemptionReport>("Promo must be a code id of 1 to 9 decimal digits");
  report.codeId = *id;
  return {std::move(report), {}};
}

bool IsValidGameName(std::string_view name) {
  if (name.empty() || name.size() > kMaxGameNameBytes) return false;
  for (const char c : name) {
    // Explicit ASCII ranges keep the rule independent of the locale and refuse every byte above
    // 0x7F.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool IsValidPlayerName(std::string_view name) {
  if (name.empty() || name.size() > kMaxPlayerNameBytes) return false;
  std::size_t i = 0;
  while (i < name.size()) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F) return false;
      ++i;
      continue;
    }
    // Shortest-form UTF-8 only, no surrogates, nothing above U+10FFFF.
    std::size_t len = 0;
    uint32_t cp = 0;
    // The lead byte fixes the length and gives the top bits. 0x80 to 0xC1 can't start a
    // shortest-form character, and 0xF5 upwards would lie beyond the Unicode range.
    if (b >= 0xC2 && b <= 0xDF)
      len = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
      len = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
      len = 4, cp = b & 0x07;
    else
      return false;
    // A character cut off by the end of the name is refused before the loop reads its missing
    // bytes.
    if (i + len > name.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cont = static_cast<unsigned char>(name[i + k]);
      if ((cont & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: for C3 A9 the lead gives 3, and 3 * 64 + 0x29 makes
      // 233, U+00E9.
      cp = (cp << 6) | (cont & 0x3F);
    }
    // The lead byte alone can't rule out longer forms: E0 80 AF decodes to 0x2F, which is below
    // 0x800 and so refused.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    // C1 control characters.
    if (cp >= 0x80 && cp <= 0x9F) return false;
    i += len;
  }
  return true;
}

std::optional<int32_t> ParseCodeId(std::string_view text) {
  // The length limit keeps the value within int32, so the conversion below can't fail. Leading
  // zeros are accepted: "007" is id 7.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace promo
