#pragma once
// The three forms the game posts to the promo service, read and checked without touching the
// network or the database: text in, a request or a reason out. The server, the tests and a
// fuzzer all call these, so nothing here may throw on any input.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace promo {

// Larger bodies are refused before they are read (413).
inline constexpr std::size_t kMaxFormBytes = 4096;
inline constexpr std::size_t kMaxFormFields = 16;
inline constexpr std::size_t kMaxGameNameBytes = 64;
inline constexpr std::size_t kMaxPlayerNameBytes = 64;
// "count" above this is read as this many: a player never needs more records than that.
inline constexpr int32_t kMaxPlayerRecords = 1000;

// An application/x-www-form-urlencoded body split into decoded name/value pairs in order.
struct FormFields {
  std::vector<std::pair<std::string, std::string>> fields;
  std::string error;  // empty when the body was well formed
  bool ok() const { return error.empty(); }
  // The value of the only field called `name`; nothing when absent.
  std::optional<std::string_view> Find(std::string_view name) const;
};
FormFields ParseForm(std::string_view body);

// What a form asks for. `error` is a message for the 400 answer, empty when the form is valid.
struct CodeTableQuery {
  std::string game;
};
struct PlayerQuery {
  std::string game;
  std::string player;
  int32_t count = 0;  // the most redemption records the answer carries
};
struct RedemptionReport {
  std::string game;
  std::string player;
  int32_t codeId = 0;
};

template <class Request>
struct FormResult {
  std::optional<Request> request;
  std::string error;
};

FormResult<CodeTableQuery> ReadCodeTableQuery(std::string_view body);
FormResult<PlayerQuery> ReadPlayerQuery(std::string_view body);
FormResult<RedemptionReport> ReadRedemptionReport(std::string_view body);

// The rules the forms apply, also used by the command line so stored names always pass them.
// Game (product) names: 1..64 bytes of letters, digits, space, '.', '_', '-'.
bool IsValidGameName(std::string_view name);
// Player names: 1..64 bytes of valid UTF-8 without control characters.
bool IsValidPlayerName(std::string_view name);
// A code id: 1..9 decimal digits (so it fits an int32 without overflow).
std::optional<int32_t> ParseCodeId(std::string_view text);

}  // namespace promo
