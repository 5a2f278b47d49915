#include "system/HttpClient.h"

// The browser's HTTP client: Emscripten's fetch, asynchronous like libcurl's multi interface on
// the desktop. The browser finishes a request between frames and calls back on the main thread;
// Poll only hands the finished ones to their callbacks, so a frame never waits on the network.
// What the browser decides for itself: certificates, name resolution, and redirects (fetch
// follows them; the promo service answers where it is asked, so none are expected).

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace engine {
namespace {

emscripten_fetch_t* Fetch(void* p) { return static_cast<emscripten_fetch_t*>(p); }

// Set by the browser's callbacks; read by Poll.
struct Pending {
  bool finished = false;
  bool failed = false;
};

}  // namespace

HttpClient::HttpClient(Options options) : options_(std::move(options)) { maxAnswerBytes_ = options_.maxAnswerBytes; }

HttpClient::~HttpClient() {
  for (const auto& r : running_) {
    auto* fetch = Fetch(r->easy_);
    auto* pending = static_cast<Pending*>(fetch->userData);
    // Closing one still on its way calls its error callback at once, which writes to `pending`.
    emscripten_fetch_close(fetch);
    delete pending;
    r->easy_ = nullptr;
    r->done_ = true;
    r->error_ = "abandoned";
  }
}

std::shared_ptr<HttpRequest> HttpClient::PostForm(const std::string& url, const HttpForm& form,
                                                  std::function<void(const HttpRequest&)> onDone) {
  auto r = std::make_shared<HttpRequest>();
  r->url_ = url;
  r->body_ = EncodeForm(form);
  r->onDone_ = std::move(onDone);
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    r->error_ = "only http and https are spoken";
    refused_.push_back(r);
    return r;
  }

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.requestData = r->body_.data();
  attr.requestDataSize = r->body_.size();
  attr.timeoutMSecs = static_cast<unsigned long>(options_.totalTimeout.count());
  static const char* const kHeaders[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
  attr.requestHeaders = kHeaders;
  attr.userData = new Pending{};
  attr.onsuccess = [](emscripten_fetch_t* fetch) { static_cast<Pending*>(fetch->userData)->finished = true; };
  attr.onerror = [](emscripten_fetch_t* fetch) {
    auto* pending = static_cast<Pending*>(fetch->userData);
    pending->finished = true;
    pending->failed = true;
  };
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, r->url_.c_str());
  if (!fetch) {
    delete static_cast<Pending*>(attr.userData);
    r->error_ = "the browser cannot start the request";
    refused_.push_back(r);
    return r;
  }
  r->easy_ = fetch;
  running_.push_back(r);
  return r;
}

void HttpClient::Finish(HttpRequest& r, int failed) {
  auto* fetch = Fetch(r.easy_);
  r.status_ = fetch->status;
  if (fetch->numBytes > maxAnswerBytes_) {
    r.error_ = fmt::format("answer larger than {} bytes", maxAnswerBytes_);
  } else if (fetch->status == 0 || (failed && fetch->status < 400)) {
    // A refused connection, a cross-origin answer without the promo service's CORS headers and
    // a timeout all look alike to the page: no status.
    r.error_ = fetch->status == 0 ? "no answer (network error, timeout or cross-origin refusal)"
                                  : fmt::format("HTTP {}", fetch->status);
  } else {
    if (fetch->data) r.text_.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    if (fetch->status >= 400) r.error_ = fmt::format("HTTP {}", fetch->status);
  }
  delete static_cast<Pending*>(fetch->userData);
  emscripten_fetch_close(fetch);
  r.easy_ = nullptr;
  r.done_ = true;
}

void HttpClient::Poll(double /*waitSeconds: the browser runs the network between frames*/) {
  std::vector<std::shared_ptr<HttpRequest>> finished;
  finished.swap(refused_);
  for (const auto& r : finished) r->done_ = true;
  for (auto it = running_.begin(); it != running_.end();) {
    const auto* pending = static_cast<Pending*>(Fetch((*it)->easy_)->userData);
    if (!pending->finished) {
      ++it;
      continue;
    }
    const bool failed = pending->failed;
    std::shared_ptr<HttpRequest> r = *it;
    it = running_.erase(it);
    Finish(*r, failed);
    finished.push_back(std::move(r));
  }
  RunCallbacks(finished);
}

}  // namespace engine
