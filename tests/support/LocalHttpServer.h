#pragma once
// A small HTTP server on a free loopback port for tests of the HTTP client and of the screens
// that talk to the promo service. Each route answers a POST with whatever the test decides; the
// routes "/slow" and below it (never answer until the server stops), "/big" (10 MB with a length) and
// "/big-chunked" (10 MB streamed without one) are always there. Every request's path and form
// fields are recorded in the order they arrived.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct ReceivedRequest {
  std::string path;
  std::vector<std::pair<std::string, std::string>> fields;  // in the order sent
  std::string body;
  std::string contentType;
};

class LocalHttpServer {
 public:
  using Handler = std::function<std::string(const ReceivedRequest&)>;

  LocalHttpServer() : LocalHttpServer(std::make_unique<httplib::Server>()) {}

  ~LocalHttpServer() { Stop(); }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Answers POSTs to `path` with `handler`'s text and `status`.
  void Route(const std::string& path, Handler handler, int status = 200) {
    std::lock_guard lock(mutex_);
    routes_[path] = {std::move(handler), status};
  }
  void Route(const std::string& path, std::string answer, int status = 200) {
    Route(
        path, [answer](const ReceivedRequest&) { return answer; }, status);
  }

  std::string Url(const std::string& path = "") const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

  std::vector<ReceivedRequest> Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    release_.notify_all();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }

 protected:
  explicit LocalHttpServer(std::unique_ptr<httplib::Server> server, bool tls = false)
      : server_(std::move(server)), tls_(tls) {
    server_->set_tcp_nodelay(true);
    server_->Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] {
      server_->listen_after_bind();
      listenEnded_ = true;
    });
    // A stop() before the loop runs would be lost and the join would wait for ever. A server that
    // could not listen ends its loop at once, and the test fails saying so instead of hanging.
    while (!server_->is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server_->is_running()) {
      thread_.join();
      throw std::runtime_error("the local HTTP server could not listen on 127.0.0.1 (port " + std::to_string(port_) +
                               ")");
    }
  }

 private:
  static std::string Decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') {
        out += ' ';
      } else if (s[i] == '%' && i + 2 < s.size()) {
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += s[i];
      }
    }
    return out;
  }

  void Serve(const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest r;
    r.path = req.path;
    r.body = req.body;
    r.contentType = req.get_header_value("Content-Type");
    // Split by hand: httplib's parameter map forgets the order the fields came in.
    for (std::size_t start = 0; start < req.body.size();) {
      std::size_t end = req.body.find('&', start);
      if (end == std::string::npos) end = req.body.size();
      const std::string pair = req.body.substr(start, end - start);
      const std::size_t eq = pair.find('=');
      r.fields.emplace_back(Decode(pair.substr(0, eq)), eq == std::string::npos ? "" : Decode(pair.substr(eq + 1)));
      start = end + 1;
    }
    std::pair<Handler, int> route;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(r);
      if (auto it = routes_.find(req.path); it != routes_.end()) route = it->second;
    }
    if (req.path.rfind("/slow", 0) == 0) {  // "/slow" and everything under it
      std::unique_lock lock(mutex_);
      release_.wait(lock, [this] { return stopping_; });
      return;
    }
    if (req.path == "/big") {
      res.set_content(std::string(10 << 20, 'x'), "text/plain");
      return;
    }
    if (req.path == "/big-chunked") {
      res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= (10u << 20)) {
          sink.done();
          return true;
        }
        const std::string block(64 << 10, 'y');
        return sink.write(block.data(), block.size());
      });
      return;
    }
    if (!route.first) {
      res.status = 404;
      res.set_content("no such route", "text/plain");
      return;
    }
    res.status = route.second;
    res.set_content(route.first(r), "text/plain; charset=utf-8");
  }

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  mutable std::mutex mutex_;
  std::condition_variable release_;
  bool stopping_ = false;
  std::map<std::string, std::pair<Handler, int>> routes_;
  std::vector<ReceivedRequest> received_;
};

// The same over TLS with the certificate and key in the given PEM files.
class LocalHttpsServer : public LocalHttpServer {
 public:
  LocalHttpsServer(const std::string& certFile, const std::string& keyFile)
      : LocalHttpServer(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str()), true) {}
};

}  // namespace testing_support
