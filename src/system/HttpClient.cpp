/*
 * Sends form POSTs through libcurl's multi interface; transfers are driven from Poll, so the owner
 * has to keep calling it. PostForm sets up a request and puts it in running_, or in refused_ when
 * libcurl will not take it; both kinds end in Poll, which hands them to RunCallbacks. During a
 * transfer Write gathers the answer, and Finish then records the outcome and releases the easy
 * handle.
 */
#include "system/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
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

}  // namespace

HttpClient::HttpClient(Options options) : options_(std::move(options)) {
  GlobalInit();
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("libcurl: no multi handle");
  maxAnswerBytes_ = options_.maxAnswerBytes;
}

HttpClient::~HttpClient() {
  // A caller may still hold these requests, so each is left marked done with no handle; their
  // callbacks do not run here. An easy handle has to leave the multi handle before it is cleaned
  // up.
  for (const auto& r : running_) {
    curl_multi_remove_handle(Multi(multi_), Easy(r->easy_));
    curl_easy_cleanup(Easy(r->easy_));
    r->easy_ = nullptr;
    r->done_ = true;
    r->error_ = "abandoned";
  }
  curl_multi_cleanup(Multi(multi_));
}

std::size_t HttpClient::Write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<HttpRequest*>(user);
  const std::size_t n = size * count;
  // The client's cap travels with the request through its private pointer's owner.
  HttpClient* client = nullptr;
  curl_easy_getinfo(Easy(r->easy_), CURLINFO_PRIVATE, &client);
  // Also catches answers that declare no length. With a cap of 1000 and 900 bytes held, a chunk of
  // 200 stops the transfer, while one of 100 still fits.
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
  // libcurl keeps this pointer without copying the data, so body_ must stay unchanged until the
  // transfer ends; the share in running_ keeps the request alive for it and for Write.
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
  // Comes first because a stop by Write arrives here as a plain write error, which the general
  // branch would report instead.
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
    // Unlike the failures above, the text is kept, so the caller can read what the server sent
    // with the error status.
    r.error_ = fmt::format("HTTP {}", r.status_);
  }
  curl_multi_remove_handle(Multi(multi_), Easy(r.easy_));
  curl_easy_cleanup(Easy(r.easy_));
  r.easy_ = nullptr;
  r.done_ = true;
}

void HttpClient::Poll(double waitSeconds) {
  std::vector<std::shared_ptr<HttpRequest>> finished;
  // Refused requests complete here and not in PostForm, so the caller has the request before its
  // callback runs.
  finished.swap(refused_);
  for (const auto& r : finished) r->done_ = true;
  if (!running_.empty()) {
    int still = 0;
    curl_multi_perform(Multi(multi_), &still);
    // Waits only if the first pass ended nothing: with 3 running and 2 still active, the finished
    // one is handled at once. A wait of 0.0004 seconds rounds to 0 and is raised to 1 ms.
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
      // The result is passed by value because removing the handle in Finish invalidates m.
      Finish(*r, m->data.result);
      finished.push_back(std::move(r));
    }
  }
  RunCallbacks(finished);
}

}  // namespace engine
