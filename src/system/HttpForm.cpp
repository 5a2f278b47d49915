#include "system/HttpClient.h"

// What every place's HTTP client shares: its settings, the form encoding, and handing finished
// requests to their callbacks.

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "system/Log.h"
#include "system/Settings.h"

namespace engine {
namespace {

// Seconds in (0, one day], as a positive number of milliseconds.
bool ParseSeconds(const std::string& text, std::chrono::milliseconds& out) {
  double v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || p != text.data() + text.size() || !std::isfinite(v) || v <= 0 || v > 86400) return false;
  out = std::chrono::milliseconds(std::max<long long>(1, std::llround(v * 1000)));
  return true;
}

bool ParseBytes(const std::string& text, std::size_t& out) {
  unsigned long long v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || p != text.data() + text.size() || v == 0 || v > (1ull << 31)) return false;
  out = static_cast<std::size_t>(v);
  return true;
}

// RFC 3986's unreserved characters stay; every other byte is %XX (the form's names and values).
void AppendEscaped(std::string& out, const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace

HttpClient::Options HttpClient::OptionsFrom(const Settings& settings) {
  Options o;
  const auto read = [&](const char* name, auto& field, auto parse, const char* expected) {
    const auto text = settings.Get(name);
    if (!text) return;
    if (!parse(*text, field)) Log::Warning(fmt::format("setting \"{}\" must be {}; the default stays", name, expected));
  };
  read("http_connect_timeout_seconds", o.connectTimeout, ParseSeconds, "a number of seconds above 0");
  read("http_total_timeout_seconds", o.totalTimeout, ParseSeconds, "a number of seconds above 0");
  read("http_max_answer_bytes", o.maxAnswerBytes, ParseBytes, "a whole number of bytes from 1 to 2147483648");
  return o;
}

std::string HttpClient::EncodeForm(const HttpForm& form) {
  std::string out;
  for (const auto& [name, value] : form) {
    if (!out.empty()) out += '&';
    AppendEscaped(out, name);
    out += '=';
    AppendEscaped(out, value);
  }
  return out;
}

void HttpClient::RunCallbacks(const std::vector<std::shared_ptr<HttpRequest>>& finished) {
  // Callbacks last: one may start a new request, which then runs from the next Poll.
  for (const auto& r : finished) {
    if (!r->onDone_) continue;
    try {
      r->onDone_(*r);
    } catch (const std::exception& e) {
      Log::Error(fmt::format("Error in the answer handler of {}: {}", r->url_, e.what()));
    }
  }
}

}  // namespace engine
