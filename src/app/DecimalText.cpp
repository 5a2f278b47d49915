#include "app/DecimalText.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "system/TextEscape.h"

namespace {

// Enough of the text to recognise it, escaped: a damaged save can hold megabytes where a number
// belongs, and the message is read back through what(), a C string, where a NUL would end it.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kMostChars = 40;
  return "\"" + engine::EscapeUnprintable(text.substr(0, kMostChars)) + (text.size() > kMostChars ? "\"..." : "\"");
}

}  // namespace
int ParseDecimal(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) throw std::invalid_argument("empty number");
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') throw std::invalid_argument("not a decimal number");
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) throw std::out_of_range("number out of range: " + Quoted(text));
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty())
    throw std::invalid_argument("not a decimal number: " + Quoted(text));
  return value;
}
