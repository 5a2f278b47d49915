#include "system/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>

#include "system/Application.h"
#include "system/Log.h"
#include "system/Settings.h"

namespace engine {
namespace {

CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }
CURL* Easy(void* p) { return static_cast<CURL*>(p); }

void GlobalInit() {
  // Once per process, before the first handle; the game has one thread, so no race to mind.
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot start");
  });
}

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

HttpClient::HttpClient(Options options) : options_(std::move(options)) {
  GlobalInit();
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("libcurl: no multi handle");
  maxAnswerBytes_ = options_.maxAnswerBytes;
}

HttpClient::~HttpClient() {
  for (const auto& r : running_) {
    curl_multi_remove_handle(Multi(multi_), Easy(r->easy_));
    curl_easy_cleanup(Easy(r->easy_));
    r->easy_ = nullptr;
    r->done_ = true;
    r->error_ = "abandoned";
  }
  curl_multi_cleanup(Multi(multi_));
}

std::string HttpClient::EncodeForm(const HttpForm& form) {
  std::string out;
  const auto append = [&](const std::string& s) {
    char* e = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
    if (!e) throw std::bad_alloc();
    out += e;
    curl_free(e);
  };
  for (const auto& [name, value] : form) {
    if (!out.empty()) out += '&';
    append(name);
    out += '=';
    append(value);
  }
  return out;
}

std::size_t HttpClient::Write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<HttpRequest*>(user);
  const std::size_t n = size * count;
  // The client's cap travels with the request through its private pointer's owner.
  HttpClient* client = nullptr;
  curl_easy_getinfo(Easy(r->easy_), CURLINFO_PRIVATE, &client);
  if (r->text_.size() + n > client->maxAnswerBytes_) {
    r->oversize_ = true;
    return 0;  // anything but n makes libcurl stop with a write error
  }
  r->text_.append(data, n);
  return n;
}

std::shared_ptr<HttpRequest> HttpClient::PostForm(const std::string& url, const HttpForm& form,
                                                  std::function<void(const HttpRequest&)> onDone) {
  auto r = std::make_shared<HttpRequest>();
  r->url_ = url;
  r->body_ = EncodeForm(form);
  r->onDone_ = std::move(onDone);
  CURL* e = curl_easy_init();
  if (!e) {
    r->error_ = "libcurl cannot make a request";
    refused_.push_back(r);
    return r;
  }
  r->easy_ = e;
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_URL, r->url_.c_str());
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, r->body_.c_str());
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body_.size()));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpClient::Write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeout.count()));
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile.c_str());
  // A declared length over the cap is refused before a byte of it is read.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxAnswerBytes_));
  const std::string agent = Application::productName() + "/" + Application::version();
  curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());  // copied by libcurl
  if (curl_multi_add_handle(Multi(multi_), e) != CURLM_OK) {
    curl_easy_cleanup(e);
    r->easy_ = nullptr;
    r->error_ = "libcurl cannot start the request";
    refused_.push_back(r);
    return r;
  }
  running_.push_back(r);
  return r;
}

void HttpClient::Finish(HttpRequest& r, int code) {
  const auto result = static_cast<CURLcode>(code);
  curl_easy_getinfo(Easy(r.easy_), CURLINFO_RESPONSE_CODE, &r.status_);
  if (r.oversize_ || result == CURLE_FILESIZE_EXCEEDED) {
    r.error_ = fmt::format("answer larger than {} bytes", maxAnswerBytes_);
    r.text_.clear();
  } else if (result == CURLE_OPERATION_TIMEDOUT) {
    r.error_ = fmt::format("timed out ({})", curl_easy_strerror(result));
    r.text_.clear();
  } else if (result != CURLE_OK) {
    r.error_ = curl_easy_strerror(result);
    r.text_.clear();
  } else if (r.status_ >= 400) {
    r.error_ = fmt::format("HTTP {}", r.status_);
  }
  curl_multi_remove_handle(Multi(multi_), Easy(r.easy_));
  curl_easy_cleanup(Easy(r.easy_));
  r.easy_ = nullptr;
  r.done_ = true;
}

void HttpClient::Poll(double waitSeconds) {
  std::vector<std::shared_ptr<HttpRequest>> finished;
  finished.swap(refused_);
  for (const auto& r : finished) r->done_ = true;
  if (!running_.empty()) {
    int still = 0;
    curl_multi_perform(Multi(multi_), &still);
    if (waitSeconds > 0 && still == static_cast<int>(running_.size())) {
      const int ms = std::max(1, static_cast<int>(std::lround(waitSeconds * 1000)));
      curl_multi_poll(Multi(multi_), nullptr, 0, ms, nullptr);
      curl_multi_perform(Multi(multi_), &still);
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(Multi(multi_), &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      const auto it = std::find_if(running_.begin(), running_.end(),
                                   [&](const std::shared_ptr<HttpRequest>& r) { return r->easy_ == m->easy_handle; });
      if (it == running_.end()) continue;
      std::shared_ptr<HttpRequest> r = *it;
      running_.erase(it);
      Finish(*r, m->data.result);
      finished.push_back(std::move(r));
    }
  }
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
