#include "app/DecimalText.h"

#include <charconv>
#include <stdexcept>

#include "platform/TextEscape.h"

// The messages quote the stored text escaped: they are read back through what(), a C string,
// where a NUL would end them.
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
  if (ec == std::errc::result_out_of_range) throw std::out_of_range("number out of range: \"" + engine::EscapeUnprintable(text) + "\"");
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty())
    throw std::invalid_argument("not a decimal number: \"" + engine::EscapeUnprintable(text) + "\"");
  return value;
}
