#pragma once
// HTTP form posts that never hold up a frame: libcurl's multi interface, driven by Poll() once a
// frame on the main thread (the game keeps the client as a service its world polls). Any number of requests run at once
// and each finishes on its own; its callback runs on the main thread inside the Poll that saw
// it finish, in the order they finish.
//
//   auto request = client.PostForm(url, {{"namegame", "Bendshot"}});
//   const engine::HttpRequest* r = request.get();  // GCC 12 double-destroys owning captures in co_await
//   co_await engine::WaitUntil([r] { return r->done(); });
//   if (request->failed()) ... request->error(), request->text() ...
//
// Certificate and host checks stay on for https; only http and https are spoken; redirects are
// not followed (a form post is answered where it was sent). An answer larger than the cap is an
// error and its bytes are dropped. Names resolve on libcurl's own resolver thread, so a slow DNS
// does not stall the frame either.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Settings;

// Form fields in the order they are sent; names and values are URL-encoded by the client.
using HttpForm = std::vector<std::pair<std::string, std::string>>;

class HttpRequest {
 public:
  const std::string& url() const { return url_; }
  bool done() const { return done_; }
  // Done with a transport error, a timeout, an oversize answer or an HTTP status of 400 or more.
  bool failed() const { return done_ && !error_.empty(); }
  // The answer body: set for a success and for an HTTP error status (the server's explanation);
  // empty after a transport error or an oversize answer.
  const std::string& text() const { return text_; }
  // Why it failed, for the log ("timed out after 15000 ms", "HTTP 500", ...); empty on success.
  const std::string& error() const { return error_; }
  long status() const { return status_; }  // the HTTP status; 0 when none arrived

 private:
  friend class HttpClient;
  std::string url_;
  std::string body_;  // the encoded form, kept alive while libcurl sends it
  std::string text_;
  std::string error_;
  long status_ = 0;
  bool done_ = false;
  bool oversize_ = false;
  std::function<void(const HttpRequest&)> onDone_;
  void* easy_ = nullptr;
};

class HttpClient {
 public:
  struct Options {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{15000};
    std::size_t maxAnswerBytes = 1 << 20;
    std::string caFile;  // a certificate bundle to trust instead of the system's; empty: the system's
  };

  // The settings "http_connect_timeout_seconds", "http_total_timeout_seconds" and
  // "http_max_answer_bytes"; a missing one keeps its default, a malformed one is logged and
  // keeps its default too.
  static Options OptionsFrom(const Settings& settings);

  HttpClient() : HttpClient(Options{}) {}
  explicit HttpClient(Options options);
  ~HttpClient();  // requests still running are abandoned: marked failed, callbacks not run
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts the post at once and returns. An address libcurl refuses outright finishes failed
  // in the next Poll, like any other failure.
  std::shared_ptr<HttpRequest> PostForm(const std::string& url, const HttpForm& form,
                                        std::function<void(const HttpRequest&)> onDone = {});

  // Moves every running request on without blocking, finishes the ones that completed and runs
  // their callbacks. With requests running and `waitSeconds` > 0 it first waits up to that long
  // for network activity: a headless run on a fixed clock passes one frame's duration, so its
  // game time never outruns the network.
  void Poll(double waitSeconds = 0);

  std::size_t InFlight() const { return running_.size(); }
  const Options& options() const { return options_; }

  // "namegame=Bendshot&PlayerName=Guest_1a2b3" with every name and value percent-encoded.
  static std::string EncodeForm(const HttpForm& form);

 private:
  void Finish(HttpRequest& request, int curlCode);
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* request);
  static void RunCallbacks(const std::vector<std::shared_ptr<HttpRequest>>& finished);

  Options options_;
  void* multi_ = nullptr;
  std::vector<std::shared_ptr<HttpRequest>> running_;
  std::vector<std::shared_ptr<HttpRequest>> refused_;  // failed at the start; reported by Poll
  std::size_t maxAnswerBytes_ = 0;
};

}  // namespace engine
