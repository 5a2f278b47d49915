#include "promo/PromoServer.h"

// Beast speaks std::string_view, like the rest of the service.
#define BOOST_BEAST_USE_STD_STRING_VIEW
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/MetaData.h"
#include "system/Log.h"
#include "promo/PromoAnswers.h"

namespace promo {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using SupServer = MetaData::ConstVariable::SupServer;

constexpr std::string_view kPlain = "text/plain; charset=utf-8";

// A client's method and path go into the log: no control characters, no endless lines.
std::string Printable(std::string_view text) {
  if (text.empty()) return "-";
  std::string out;
  for (const char c : text.substr(0, 200)) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
  if (text.size() > 200) out += "...";
  return out;
}

// The refusals are answered thousands of times under attack; one copy of each text serves all.
std::shared_ptr<const std::string> Text(std::string_view text) { return std::make_shared<const std::string>(text); }

ServiceAnswer Refusal(int status, std::string_view note) {
  static const std::unordered_map<int, std::shared_ptr<const std::string>> texts = {
      {400, Text("malformed request\n")},
      {404, Text("not found\n")},
      {405, Text("the promo service takes form posts\n")},
      {408, Text("request took too long\n")},
      {413, Text("form is larger than " + std::to_string(kMaxFormBytes) + " bytes\n")},
      {414, Text("address too long\n")},
      {417, Text("only 100-continue is understood\n")},
      {431, Text("headers too large\n")},
      {500, Text(std::string(kFaildServer))},
      {503, Text(std::string(kFaildServer))},
  };
  const auto it = texts.find(status);
  return {status, it != texts.end() ? it->second : texts.at(400), std::string(note)};
}

// The access-log form of an address: IPv4 clients of a dual-stack socket as plain IPv4.
asio::ip::address Plain(const asio::ip::address& a) {
  if (a.is_v6() && a.to_v6().is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
  return a;
}

// What the parser's error means for the client: the status, or 0 when nothing can be answered
// (the client went away).
int StatusOf(const beast::error_code& ec) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) return 431;
  if (ec == http::error::body_limit) return 413;
  if (ec == beast::error::timeout) return 408;
  if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == asio::error::eof ||
      ec == asio::error::connection_reset || ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor)
    return 0;
  if (ec.category() == beast::error_code(http::error::bad_field).category()) return 400;  // every other parse error
  return 0;
}

std::size_t CountOf(const http::fields& fields, http::field name) {
  const auto range = fields.equal_range(name);
  return static_cast<std::size_t>(std::distance(range.first, range.second));
}

}  // namespace

class PromoServer::Http {
 public:
  enum class Endpoint { Table, Player, Report };

  Http(PromoServer& owner)
      : owner_(owner),
        limits_(owner.options_.limits),
        storePool_(static_cast<std::size_t>(std::max(owner.options_.storeThreads, 1))) {
    unsigned threads = owner.options_.threads > 0 ? static_cast<unsigned>(owner.options_.threads)
                                                  : std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) {
      contexts_.push_back(std::make_unique<asio::io_context>(1));
      guards_.emplace_back(asio::make_work_guard(*contexts_.back()));
    }
    acceptor_.emplace(*contexts_.front());
    retryTimer_.emplace(*contexts_.front());
    const std::string& base = owner.options_.base;
    routes_ = {{base + std::string(SupServer::PromoCode), Endpoint::Table},
               {base + std::string(SupServer::Promo), Endpoint::Player},
               {base + std::string(SupServer::PromoSend), Endpoint::Report}};
    for (const std::string& proxy : owner.options_.trustedProxies) {
      beast::error_code ec;
      const auto address = asio::ip::make_address(proxy, ec);
      if (ec) throw std::runtime_error("trusted proxy " + proxy + " is not an IP address");
      trusted_.push_back(Plain(address));
    }
  }

  ~Http() {
    // Answers still on their way back from the store threads land in the event queues; the
    // queues go before anything their sessions touch as they are destroyed.
    storePool_.join();
    // Reports still in the group commit are called back soon: commits take milliseconds, and
    // a failed one answers too.
    while (storeWaiting_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    retryTimer_.reset();
    acceptor_.reset();
    guards_.clear();
    contexts_.clear();
  }

  int Bind(const std::string& host, int port) {
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) throw std::runtime_error("cannot listen on " + host + ": not an IP address");
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor_->open(endpoint.protocol(), ec);
    if (!ec) acceptor_->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_->bind(endpoint, ec);
    // A crowd of clients connecting at once (a game update going live) must not overflow the
    // queue of connections waiting to be accepted.
    if (!ec) acceptor_->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
    return acceptor_->local_endpoint().port();
  }

  void Run() {
    {
      std::lock_guard lock(runMutex_);
      if (stopped_) return;
      running_ = true;
    }
    asio::post(*contexts_.front(), [this] { Accept(); });
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < contexts_.size(); ++i) threads.emplace_back([this, i] { contexts_[i]->run(); });
    contexts_.front()->run();
    for (auto& t : threads) t.join();
    std::lock_guard lock(runMutex_);
    running_ = false;
    runEnded_.notify_all();
  }

  void Stop() {
    std::unique_lock lock(runMutex_);
    if (stopped_) {
      runEnded_.wait(lock, [&] { return !running_; });
      return;
    }
    stopped_ = true;
    stopping_ = true;
    lock.unlock();
    asio::post(*contexts_.front(), [this] {
      beast::error_code ignored;
      acceptor_->close(ignored);
      retryTimer_->cancel();
    });
    CloseIdleSessions();
    // Requests in flight (a report waiting for its commit) finish and close their connections;
    // one that does not within its deadline is cut off.
    const auto until = Clock::now() + limits_.requestDeadline + std::chrono::seconds(1);
    while (open_ > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (auto& c : contexts_) c->stop();
    lock.lock();
    runEnded_.wait(lock, [&] { return !running_; });
  }

  std::size_t Open() const { return open_; }

 private:
  class Session;
  friend class Session;

  void Accept();
  void CloseIdleSessions();

  // Connections counted against the caps; false (nothing counted) when one is full.
  bool Admit(const std::string& peer, bool trusted) {
    std::lock_guard lock(countMutex_);
    if (open_ >= limits_.connections) return false;
    if (!trusted) {
      std::size_t& mine = perAddress_[peer];
      if (mine >= limits_.connectionsPerAddress) {
        if (mine == 0) perAddress_.erase(peer);
        return false;
      }
      ++mine;
    }
    ++open_;
    return true;
  }
  void Leave(const std::string& peer, bool trusted) {
    std::lock_guard lock(countMutex_);
    --open_;
    if (trusted) return;
    if (auto it = perAddress_.find(peer); it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
  }

  // Whether a page of `origin` may read the answers: one of the configured origins, or any with "*".
  bool CorsAllowed(std::string_view origin) const {
    if (origin.empty()) return false;
    const auto& allowed = owner_.options_.corsOrigins;
    return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& o) { return o == "*" || o == origin; });
  }

  bool Trusted(const asio::ip::address& peer) const {
    return std::find(trusted_.begin(), trusted_.end(), peer) != trusted_.end();
  }

  std::optional<Endpoint> Route(std::string_view path) const {
    for (const auto& [route, endpoint] : routes_)
      if (path == route) return endpoint;
    return std::nullopt;
  }

  PromoServer& owner_;
  const Limits limits_;
  std::vector<std::unique_ptr<asio::io_context>> contexts_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  std::optional<tcp::acceptor> acceptor_;
  std::optional<asio::steady_timer> retryTimer_;
  std::size_t nextContext_ = 0;  // touched only by the accepting thread
  asio::thread_pool storePool_;
  std::atomic<std::size_t> storeWaiting_{0};
  std::vector<std::pair<std::string, Endpoint>> routes_;
  std::vector<asio::ip::address> trusted_;

  std::mutex countMutex_;
  std::atomic<std::size_t> open_{0};
  std::unordered_map<std::string, std::size_t> perAddress_;

  std::mutex sessionsMutex_;
  std::unordered_set<Session*> sessions_;

  std::mutex runMutex_;
  std::condition_variable runEnded_;
  bool running_ = false;
  bool stopped_ = false;
  std::atomic<bool> stopping_{false};
};

// One connection. Its handlers all run on its event thread, one at a time, so it needs no
// lock of its own; the store threads hand their answers back to that thread.
class PromoServer::Http::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Http& http, tcp::socket socket)
      : http_(http),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        buffer_(http.limits_.headerBytes + 8192) {
    beast::error_code ec;
    const tcp::endpoint remote = socket_.remote_endpoint(ec);
    peerAddress_ = Plain(remote.address());
    peer_ = ec ? "-" : peerAddress_.to_string();
    trustedPeer_ = !ec && http_.Trusted(peerAddress_);
    socket_.set_option(tcp::no_delay(true), ec);  // or keep-alive answers wait on delayed ACKs
  }

  ~Session() {
    if (admitted_) http_.Leave(peer_, trustedPeer_);
    std::lock_guard lock(http_.sessionsMutex_);
    http_.sessions_.erase(this);
  }

  void Start() {
    {
      std::lock_guard lock(http_.sessionsMutex_);
      http_.sessions_.insert(this);
    }
    admitted_ = http_.Admit(peer_, trustedPeer_);
    if (!admitted_) {
      requestStart_ = Clock::now();
      return Refuse(503, "too many connections");
    }
    ReadRequest();
  }

  // Stopping: a connection between requests closes now, one in a request after answering it.
  void CloseIfIdle() {
    if (idle_) Close();
  }

  asio::any_io_executor Executor() { return socket_.get_executor(); }

 private:
  void ReadRequest() {
    if (http_.stopping_) return Close();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(http_.limits_.headerBytes));
    parser_->body_limit(http_.limits_.bodyBytes);
    method_.clear();
    target_.clear();
    client_.clear();
    corsOrigin_.clear();
    preflight_ = false;
    headerRead_ = false;
    if (buffer_.size() > 0) return BeginRequest();  // the next request came with the last one
    idle_ = true;
    Deadline(http_.limits_.idleTimeout);
    socket_.async_read_some(buffer_.prepare(2048), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->idle_ = false;
      if (ec) return self->Close();  // gone, or idle too long: no request to answer
      self->buffer_.commit(n);
      self->BeginRequest();
    });
  }

  void BeginRequest() {
    requestStart_ = Clock::now();
    Deadline(http_.limits_.requestDeadline);
    ReadHeader();
  }

  // The header is gathered here rather than by the parser, so its raw lines can be checked
  // for what the parser would quietly accept (a folded line, which it joins to the one above).
  void ReadHeader() {
    const std::string_view data(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    if (method_.empty()) NoteRequestLine(data);
    const std::size_t crlf = data.find("\r\n\r\n"), lf = data.find("\n\n");
    const std::size_t end =
        std::min(crlf == std::string_view::npos ? crlf : crlf + 4, lf == std::string_view::npos ? lf : lf + 2);
    if (end == std::string_view::npos) {
      if (data.size() >= http_.limits_.headerBytes) return Refuse(431, "headers too large");
      const std::size_t room = std::min<std::size_t>(4096, buffer_.max_size() - buffer_.size());
      return socket_.async_read_some(buffer_.prepare(room),
                                     [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                       if (ec) return self->Failed(ec);
                                       self->buffer_.commit(n);
                                       self->ReadHeader();
                                     });
    }
    if (end > http_.limits_.headerBytes) return Refuse(431, "headers too large");
    const std::string_view header = data.substr(0, end);
    for (std::size_t at = header.find('\n'); at != std::string_view::npos && at + 1 < header.size();
         at = header.find('\n', at + 1))
      if (header[at + 1] == ' ' || header[at + 1] == '\t') return Refuse(400, "folded header line");
    beast::error_code ec;
    const std::size_t used = parser_->put(asio::buffer(header.data(), header.size()), ec);
    buffer_.consume(used);
    if (!ec && !parser_->is_header_done()) ec = http::error::bad_field;
    if (ec) return Failed(ec);
    OnHeader();
  }

  // For the log, before (or without) a full parse: the method and address of the first line.
  void NoteRequestLine(std::string_view data) {
    const std::size_t eol = data.find('\n');
    if (eol == std::string_view::npos) return;
    const std::string_view line = data.substr(0, eol);
    const std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos) return;
    const std::size_t sp2 = line.find(' ', sp + 1);
    method_ = Printable(line.substr(0, sp));
    target_ = Printable(line.substr(sp + 1, sp2 == std::string_view::npos ? std::string_view::npos : sp2 - sp - 1));
  }

  // Past the deadline the operation under way is cancelled; its handler sees timedOut_ and
  // can still answer 408 on the open socket. A request moves its deadline three times
  // (idle, request, answer), almost always later: that only notes the new time, and the armed
  // wait, when it fires early, waits again for the rest. Re-arming the timer each time would
  // cancel and queue a wait per move, for every request of every connection.
  void Deadline(Clock::duration after) {
    timedOut_ = false;
    deadline_ = Clock::now() + after;
    if (timerArmed_ && timerAt_ <= deadline_) return;
    ArmTimer();
  }
  void ArmTimer() {
    timerArmed_ = true;
    timerAt_ = deadline_;
    timer_.expires_at(deadline_);  // cancels a wait for a later time
    timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
      if (ec) return;
      auto self = weak.lock();
      if (!self) return;
      if (Clock::now() < self->deadline_) return self->ArmTimer();
      self->timerArmed_ = false;
      self->timedOut_ = true;
      beast::error_code ignored;
      self->socket_.cancel(ignored);
    });
  }

  void OnHeader() {
    const auto& req = parser_->get();
    headerRead_ = true;
    version_ = req.version();
    wantsKeepAlive_ = req.keep_alive();
    method_ = Printable(req.method_string());
    target_ = Printable(req.target());
    if (const auto why = Malformed(req)) return Refuse(400, *why);
    if (req.target().size() > http_.limits_.uriBytes) return Refuse(414, "address too long");
    if (static_cast<std::size_t>(std::distance(req.begin(), req.end())) > http_.limits_.headerCount)
      return Refuse(431, "too many headers");
    const std::string_view target = req.target();
    endpoint_ = http_.Route(target.substr(0, target.find('?')));
    if (!endpoint_) return Refuse(404, "");
    if (const auto origin = req.find(http::field::origin); origin != req.end() && http_.CorsAllowed(origin->value()))
      corsOrigin_ = std::string(origin->value());
    if (req.method() == http::verb::options && !corsOrigin_.empty()) return Preflight();
    if (req.method() != http::verb::post) return Refuse(405, "");
    if (const auto expect = req.find(http::field::expect); expect != req.end()) {
      if (!beast::iequals(expect->value(), "100-continue")) return Refuse(417, "unknown expectation");
      if (!parser_->is_done()) return Continue();
    }
    ReadBody();
  }

  // What strict parsing refuses beyond the parser's own checks: anything two readers of the
  // same bytes (a proxy and this service) could split into requests differently.
  static std::optional<std::string_view> Malformed(const http::request<http::string_body>& req) {
    if (req.version() != 10 && req.version() != 11) return "unknown HTTP version";
    const std::size_t hosts = CountOf(req, http::field::host);
    if (hosts > 1 || (req.version() == 11 && hosts == 0)) return "not exactly one Host";
    const std::size_t lengths = CountOf(req, http::field::content_length);
    if (lengths > 1) return "more than one Content-Length";
    if (lengths == 1 && req[http::field::content_length].find(',') != std::string_view::npos)
      return "a list as Content-Length";
    const std::size_t codings = CountOf(req, http::field::transfer_encoding);
    if (codings > 1 || (codings == 1 && !beast::iequals(req[http::field::transfer_encoding], "chunked")))
      return "a transfer coding other than chunked";
    if (codings == 1 && req.version() == 10) return "chunked in HTTP/1.0";
    return std::nullopt;
  }

  // A browser asks before it posts from another origin: a form post needs no more than POST and
  // Content-Type. The preflight carries no body; one that does is not a preflight.
  void Preflight() {
    const auto& req = parser_->get();
    const auto asked = req.find(http::field::access_control_request_method);
    if (asked == req.end() || asked->value() != "POST") return Refuse(405, "");
    if (!parser_->is_done() || req.has_content_length()) return Refuse(400, "a preflight with a body");
    static const std::shared_ptr<const std::string> kNothing = std::make_shared<const std::string>();
    preflight_ = true;
    Respond(ServiceAnswer{204, kNothing, "preflight", 0}, false);
  }

  void Continue() {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->Close();
                        self->ReadBody();
                      });
  }

  void ReadBody() {
    if (parser_->is_done()) return Dispatch();
    http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Failed(ec);
      self->Dispatch();
    });
  }

  void Failed(const beast::error_code& ec) {
    const int status = timedOut_ ? 408 : StatusOf(ec);
    if (status == 0) return Close();
    Refuse(status, status == 400 ? ec.message() : "");
  }

  // The client as the service sees it: the peer, or the address a trusted proxy names.
  std::string ClientAddress() const {
    if (!trustedPeer_) return peer_;
    const auto& req = parser_->get();
    const auto range = req.equal_range("X-Forwarded-For");
    if (range.first == range.second) return peer_;
    // The proxy appends the address it saw last; anything before it came from the client.
    std::string_view last;
    for (auto it = range.first; it != range.second; ++it) last = it->value();
    if (const auto comma = last.rfind(','); comma != std::string_view::npos) last = last.substr(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    beast::error_code ec;
    const auto address = asio::ip::make_address(std::string(last), ec);
    return ec ? peer_ : Plain(address).to_string();
  }

  void Dispatch() {
    client_ = ClientAddress();
    PromoService& service = http_.owner_.service_;
    std::string body = std::move(parser_->get().body());
    if (*endpoint_ == Endpoint::Table) {
      if (auto answer = service.CodeTableFromMemory(body)) return Respond(std::move(*answer), false);
    }
    if (http_.storeWaiting_ >= http_.limits_.storeQueue) return Respond(Refusal(503, "store busy"), false);
    ++http_.storeWaiting_;
    // A report holds no thread while it waits for its commit: the group commit calls back.
    if (*endpoint_ == Endpoint::Report) {
      return service.ReportRedemption(body, client_, [self = shared_from_this()](ServiceAnswer answer) {
        self->AnswerFromStore(std::move(answer));
      });
    }
    asio::post(http_.storePool_, [self = shared_from_this(), body = std::move(body)]() mutable {
      PromoService& service = self->http_.owner_.service_;
      ServiceAnswer answer;
      try {
        switch (*self->endpoint_) {
          case Endpoint::Table:
            answer = service.CodeTable(body);
            break;
          case Endpoint::Player:
            answer = service.PlayerRedemptions(body, self->client_);
            break;
          case Endpoint::Report:
            break;  // answered above
        }
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("promo server: ") + e.what());
        answer = Refusal(500, "internal error");
      }
      self->AnswerFromStore(std::move(answer));
    });
  }

  // From a store thread: the answer goes out on this connection's own thread. Counted off
  // only once it is in that thread's queue, which the server may then take down.
  void AnswerFromStore(ServiceAnswer answer) {
    asio::post(Executor(), [self = shared_from_this(), answer = std::move(answer)]() mutable {
      self->Respond(std::move(answer), false);
    });
    --http_.storeWaiting_;
  }

  void Refuse(int status, std::string_view why) { Respond(Refusal(status, why), true); }

  void Respond(ServiceAnswer answer, bool refusal) {
    refusal_ = refusal;
    answer_ = std::move(answer);
    ++requests_;
    res_.emplace();
    auto& res = *res_;
    res.version(headerRead_ && version_ == 10 ? 10 : 11);
    res.result(static_cast<unsigned>(answer_.status));
    if (!preflight_) res.set(http::field::content_type, kPlain);
    if (answer_.status == 405) res.set(http::field::allow, "POST");
    if (!corsOrigin_.empty()) {
      res.set(http::field::access_control_allow_origin, corsOrigin_);
      res.set(http::field::vary, "Origin");
      if (preflight_) {
        res.set(http::field::access_control_allow_methods, "POST");
        res.set(http::field::access_control_allow_headers, "Content-Type");
        res.set(http::field::access_control_max_age, "600");
      }
    }
    if (answer_.status == 429 && answer_.retryAfterSeconds > 0)
      res.set(http::field::retry_after, std::to_string(answer_.retryAfterSeconds));
    res.body() = http::span_body<const char>::value_type(answer_.body->data(), answer_.body->size());
    keepAlive_ =
        !refusal && headerRead_ && wantsKeepAlive_ && requests_ < http_.limits_.keepAliveRequests && !http_.stopping_;
    res.keep_alive(keepAlive_);
    res.prepare_payload();
    // A large code table takes a while on a slow link: the client must take it at a quarter
    // of a megabyte a second, so a stalled reader is still cut off (it costs only its socket;
    // the answer itself is shared).
    Deadline(std::max<Clock::duration>(http_.limits_.requestDeadline,
                                       std::chrono::milliseconds(answer_.body->size() / 256)));
    http::async_write(socket_, res,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->Written(ec); });
  }

  void Written(beast::error_code ec) {
    Log();
    res_.reset();
    answer_ = {};
    if (ec) return Close();
    if (refusal_) return Linger();
    if (!keepAlive_) return Close();
    ReadRequest();
  }

  void Log() {
    AccessLog* log = http_.owner_.log_;
    if (!log) return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - requestStart_).count();
    char timing[32];
    std::snprintf(timing, sizeof timing, "%.3fms", ms);
    std::string line = UtcNow() + " " + (client_.empty() ? peer_ : client_) + " " + (method_.empty() ? "-" : method_) +
                       " " + (target_.empty() ? "-" : target_) + " " + std::to_string(answer_.status) + " " +
                       std::to_string(answer_.body->size()) + " " + timing;
    if (!answer_.note.empty()) line += " " + answer_.note;
    log->Write(line);
  }

  // After a refusal the client may still be sending (the rest of a flood). Closing with its
  // bytes unread would reset the connection and could throw away the answer before the client
  // reads it, so the sending side is shut first and a little more is read and dropped.
  void Linger() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    Deadline(std::chrono::seconds(1));
    Drain();
  }
  void Drain() {
    if (drained_ > 256 * 1024) return Close();
    buffer_.clear();
    socket_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      if (ec) return self->Close();
      self->drained_ += n;
      self->Drain();
    });
  }

  void Close() {
    beast::error_code ignored;
    timer_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  Http& http_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  Clock::time_point deadline_;
  Clock::time_point timerAt_;  // when the armed wait ends
  bool timerArmed_ = false;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::span_body<const char>>> res_;
  ServiceAnswer answer_;  // holds the body the response points into while it is written
  asio::ip::address peerAddress_;
  std::string peer_;
  std::string client_;
  std::string method_;
  std::string target_;
  std::optional<Endpoint> endpoint_;
  Clock::time_point requestStart_;
  unsigned version_ = 11;
  bool headerRead_ = false;
  bool wantsKeepAlive_ = false;
  bool timedOut_ = false;
  std::size_t requests_ = 0;
  std::size_t drained_ = 0;
  bool trustedPeer_ = false;
  bool admitted_ = false;
  bool idle_ = false;
  bool keepAlive_ = false;
  bool refusal_ = false;
  bool preflight_ = false;
  std::string corsOrigin_;  // the request's Origin when it may read the answer; empty otherwise
};

void PromoServer::Http::Accept() {
  asio::io_context& next = *contexts_[nextContext_++ % contexts_.size()];
  acceptor_->async_accept(next, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor_->is_open()) return;
    if (ec) {
      // Out of file descriptors, most likely: try again shortly rather than spin.
      engine::Log::Error("promo server: cannot accept a connection: " + ec.message());
      retryTimer_->expires_after(std::chrono::milliseconds(50));
      retryTimer_->async_wait([this](beast::error_code e) {
        if (!e) Accept();
      });
      return;
    }
    std::make_shared<Session>(*this, std::move(socket))->Start();
    Accept();
  });
}

void PromoServer::Http::CloseIdleSessions() {
  // The sessions are held only outside the lock: dropping the last hold destroys a session,
  // and its destructor takes the lock.
  std::vector<std::shared_ptr<Session>> alive;
  {
    std::lock_guard lock(sessionsMutex_);
    for (Session* session : sessions_)
      if (auto held = session->weak_from_this().lock()) alive.push_back(std::move(held));
  }
  for (auto& session : alive) {
    asio::post(session->Executor(), [weak = std::weak_ptr<Session>(session)] {
      if (auto s = weak.lock()) s->CloseIfIdle();
    });
  }
}

PromoServer::PromoServer(PromoStore& store, Options options, AccessLog* log)
    : options_(std::move(options)),
      log_(log),
      service_(store, options_.service,
               log ? PromoService::Pseudonym([log](std::string_view p) { return log->Pseudonym(p); })
                   : PromoService::Pseudonym()),
      http_(std::make_unique<Http>(*this)) {}

PromoServer::~PromoServer() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

int PromoServer::Bind() {
  if (options_.port < 0 || options_.port > 65535) throw std::runtime_error("port must be 0 to 65535");
  port_ = http_->Bind(options_.host, options_.port);
  return port_;
}

void PromoServer::Run() { http_->Run(); }

void PromoServer::Start() {
  Bind();
  thread_ = std::thread([this] { Run(); });
}

void PromoServer::Stop() {
  http_->Stop();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::size_t PromoServer::OpenConnections() const { return http_->Open(); }

std::string PromoServer::Url() const {
  const bool v6 = options_.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + options_.host + "]" : options_.host) + ":" + std::to_string(port_);
}

}  // namespace promo
