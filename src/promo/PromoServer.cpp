#include "promo/PromoServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <stdexcept>

#include "core/MetaData.h"
#include "promo/PromoAnswers.h"
#include "promo/PromoForm.h"

namespace promo {
namespace {

using Clock = std::chrono::steady_clock;
using SupServer = MetaData::ConstVariable::SupServer;

// cpp-httplib calls the pre-routing handler, the route and the logger of one request on the
// same worker thread, one request at a time, so the access-log details can wait here.
struct RequestNote {
  Clock::time_point start;
  std::string note;
};
thread_local RequestNote tRequest;

std::string RegexEscaped(std::string_view path) {
  static const std::string special = R"(\^$.|?*+()[]{})";
  std::string out;
  for (const char c : path) {
    if (special.find(c) != std::string::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// A client's path goes into the log: no control characters, no endless lines.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 200)) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
  if (text.size() > 200) out += "...";
  return out;
}

const char* kPlain = "text/plain; charset=utf-8";

}  // namespace

// cpp-httplib listens with a backlog of 5, fixed when the library was built: a crowd of clients
// connecting at once (a game update going live) overflows it and waits out SYN retries of 1 s
// and more. Listening again on the bound socket raises the backlog.
class PromoServer::Http : public httplib::Server {
 public:
  void RaiseBacklog() {
    const auto sock = svr_sock_.load();
    if (sock != INVALID_SOCKET) ::listen(sock, SOMAXCONN);
  }
};

namespace {

}  // namespace

PromoServer::PromoServer(PromoStore& store, Options options, AccessLog* log)
    : options_(std::move(options)),
      log_(log),
      service_(store, options_.service,
               log ? PromoService::Pseudonym([log](std::string_view p) { return log->Pseudonym(p); })
                   : PromoService::Pseudonym()),
      http_(std::make_unique<Http>()) {
  Route();
}

PromoServer::~PromoServer() { Stop(); }

void PromoServer::Route() {
  httplib::Server& http = *http_;
  const int threads = options_.threads < 1 ? 1 : options_.threads;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http.set_tcp_nodelay(true);
  http.set_keep_alive_max_count(static_cast<std::size_t>(options_.keepAliveRequests < 1 ? 1 : options_.keepAliveRequests));
  http.set_keep_alive_timeout(options_.keepAliveSeconds);
  http.set_read_timeout(options_.ioTimeoutSeconds, 0);
  http.set_write_timeout(options_.ioTimeoutSeconds, 0);
  // A body over the limit is refused with 413 before it is read.
  http.set_payload_max_length(kMaxFormBytes);

  http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    tRequest.start = Clock::now();
    tRequest.note.clear();
    return httplib::Server::HandlerResponse::Unhandled;
  });

  const auto answer = [](httplib::Response& res, ServiceAnswer a) {
    res.status = a.status;
    if (a.status == 429) res.set_header("Retry-After", "5");
    res.set_content(*a.body, kPlain);
    tRequest.note = std::move(a.note);
  };
  const std::string root = options_.base;
  const std::string table = root + std::string(SupServer::PromoCode);
  const std::string player = root + std::string(SupServer::Promo);
  const std::string report = root + std::string(SupServer::PromoSend);
  http.Post(RegexEscaped(table), [this, answer](const httplib::Request& req, httplib::Response& res) {
    answer(res, service_.CodeTable(req.body));
  });
  http.Post(RegexEscaped(player), [this, answer](const httplib::Request& req, httplib::Response& res) {
    answer(res, service_.PlayerRedemptions(req.body));
  });
  http.Post(RegexEscaped(report), [this, answer](const httplib::Request& req, httplib::Response& res) {
    answer(res, service_.ReportRedemption(req.body, req.remote_addr));
  });
  const std::string any = RegexEscaped(table) + "|" + RegexEscaped(player) + "|" + RegexEscaped(report);
  http.Get(any, [](const httplib::Request&, httplib::Response& res) {
    res.status = 405;
    res.set_header("Allow", "POST");
    res.set_content("the promo service takes form posts\n", kPlain);
  });

  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    switch (res.status) {
      case 404: res.set_content("not found\n", kPlain); break;
      case 413: res.set_content("form is larger than 4096 bytes\n", kPlain); break;
      default: res.set_content("request refused\n", kPlain); break;
    }
  });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(std::string(kFaildServer), kPlain);
    tRequest.note = "internal error";
  });

  if (log_) {
    http.set_logger([log = log_](const httplib::Request& req, const httplib::Response& res) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - tRequest.start).count();
      char timing[32];
      std::snprintf(timing, sizeof timing, "%.3fms", ms);
      std::string line = UtcNow() + " " + req.remote_addr + " " + Printable(req.method) + " " + Printable(req.path) +
                         " " + std::to_string(res.status) + " " + std::to_string(res.body.size()) + " " + timing;
      if (!tRequest.note.empty()) line += " " + tRequest.note;
      log->Write(line);
      tRequest.note.clear();
    });
  }
}

int PromoServer::Bind() {
  if (options_.port < 0 || options_.port > 65535) throw std::runtime_error("port must be 0 to 65535");
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.host);
    if (port_ <= 0) throw std::runtime_error("cannot listen on " + options_.host + " (no free port)");
  } else {
    if (!http_->bind_to_port(options_.host, options_.port))
      throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
    port_ = options_.port;
  }
  http_->RaiseBacklog();
  return port_;
}

void PromoServer::Run() {
  runEntered_ = true;
  if (!stopRequested_) http_->listen_after_bind();
  runEnded_ = true;
}

void PromoServer::Start() {
  Bind();
  thread_ = std::thread([this] { Run(); });
  while (!runEnded_ && !http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PromoServer::Stop() {
  stopRequested_ = true;
  // A Run() that has begun may not have reached its accept loop yet, and stopping before that
  // would be lost: wait for it.
  if (runEntered_) {
    while (!runEnded_ && !http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (http_->is_running()) http_->stop();
  }
  if (thread_.joinable()) thread_.join();
}

std::string PromoServer::Url() const {
  const bool v6 = options_.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + options_.host + "]" : options_.host) + ":" + std::to_string(port_);
}

}  // namespace promo
