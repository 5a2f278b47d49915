// The promo service's HTTP layer from the wire: raw bytes on loopback sockets, so every limit
// and every strict-parsing refusal is seen as a client (or an attacker) sees it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "system/Crypto.h"
#include "support/TempDir.h"
#include "promo/AccessLog.h"
#include "promo/PromoServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kTable = "/FR/PromoCodeTable/APIZorbel.aspx";
const std::string kReport = "/FR/PromoCodeTable/SetPromoPlayer.aspx";
const std::string kTableForm = "namegame=Bendshot&NameGame=Bendshot";

// One TCP connection to the service, optionally from another loopback address (the whole of
// 127/8 is this machine), so tests can be many clients.
class Wire {
 public:
  explicit Wire(int port, const char* from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) ADD_FAILURE() << "bind " << from;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  }
  ~Wire() { ::close(fd_); }
  Wire(const Wire&) = delete;

  bool Connected() const { return connected_; }
  // False once the server has reset the connection (it may stop reading a flood).
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Everything until the server closes or `within` passes.
  struct Reading {
    std::string bytes;
    bool closed = false;
    Clock::duration took{};
  };
  Reading ReadAll(Clock::duration within = 3s) {
    Reading r;
    r.bytes.swap(pending_);
    const auto start = Clock::now();
    char chunk[65536];
    while (Clock::now() - start < within) {
      pollfd p{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(within - (Clock::now() - start));
      if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 1))) <= 0) break;
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        r.closed = true;
        break;
      }
      r.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    r.took = Clock::now() - start;
    return r;
  }
  // Reads one whole answer (headers and a Content-Length body), leaving the connection open.
  std::string ReadAnswer(Clock::duration within = 3s) {
    std::string bytes;
    bytes.swap(pending_);
    const auto start = Clock::now();
    char chunk[65536];
    while (Clock::now() - start < within) {
      const auto end = bytes.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::smatch m;
        const std::string head = bytes.substr(0, end);
        const std::size_t length =
            std::regex_search(head, m, std::regex("Content-Length: (\\d+)", std::regex::icase)) ? std::stoul(m[1]) : 0;
        if (bytes.size() >= end + 4 + length) {
          pending_ = bytes.substr(end + 4 + length);  // the start of the next answer
          return bytes.substr(0, end + 4 + length);
        }
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string pending_;
};

int StatusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return -1;
  return std::stoi(answer.substr(9, 3));
}
bool HasHeader(const std::string& answer, const std::string& line) {
  const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
  std::string lower = head, wanted = line;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("\r\n" + wanted + "\r\n") != std::string::npos;
}
std::string BodyOf(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "" : answer.substr(end + 4);
}

std::string Post(const std::string& path, const std::string& body, const std::string& extra = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: promo\r\nContent-Type: application/x-www-form-urlencoded\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Chunked(const std::string& body, std::size_t chunk) {
  std::ostringstream out;
  for (std::size_t at = 0; at < body.size(); at += chunk) {
    const std::string part = body.substr(at, chunk);
    out << std::hex << part.size() << "\r\n" << part << "\r\n";
  }
  out << "0\r\n\r\n";
  return out.str();
}

class PromoHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = promo::OpenPromoStore({(dir_ / "promo.sqlite3").string(), ""});
    store_->AddCodes("Bendshot", {engine::Md5Hex("alpha"), engine::Md5Hex("bravo")});
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }
  void Start(promo::PromoServer::Options options = {}) {
    if (options.threads == 0) options.threads = 2;
    log_ = std::make_unique<promo::AccessLog>((dir_ / "access.log").string());
    server_ = std::make_unique<promo::PromoServer>(*store_, options, log_.get());
    server_->Start();
  }
  std::string LogText() {
    server_->Stop();
    log_->Close();
    std::stringstream text;
    text << std::ifstream(dir_ / "access.log").rdbuf();
    return text.str();
  }
  int Port() const { return server_->Port(); }

  testing_support::TempDir dir_;
  std::unique_ptr<promo::PromoStore> store_;
  std::unique_ptr<promo::AccessLog> log_;
  std::unique_ptr<promo::PromoServer> server_;
};

struct Refused {
  const char* what;
  std::string request;
  int status;
};

// Each is answered at once with its status and "Connection: close", and the connection is
// closed: a proxy in front and this service never disagree about where a request ends.
TEST_F(PromoHttpTest, RequestsOverALimitOrMalformedAreRefusedFastAndClosed) {
  Start();
  const std::string head = "POST " + kTable + " HTTP/1.1\r\nHost: promo\r\n";
  std::string manyHeaders;
  for (int i = 0; i < 65; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  const std::vector<Refused> cases = {
      {"headers over 8 KiB", head + "X-Pad: " + std::string(9000, 'a') + "\r\n\r\n", 431},
      {"a header flood of many lines",
       head + std::string(2000, 'a').insert(0, "X-A: ") + "\r\n" + std::string(2000, 'b').insert(0, "X-B: ") + "\r\n" +
           std::string(2000, 'c').insert(0, "X-C: ") + "\r\n" + std::string(2500, 'd').insert(0, "X-D: ") + "\r\n\r\n",
       431},
      {"more than 64 header lines", head + manyHeaders + "Content-Length: 0\r\n\r\n", 431},
      {"an address over 2 KiB", "POST " + kTable + "?" + std::string(3000, 'q') + " HTTP/1.1\r\nHost: p\r\n\r\n", 414},
      {"Content-Length over 4 KiB", head + "Content-Length: 4097\r\n\r\n", 413},
      {"a chunked body over 4 KiB", head + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(std::string(5000, 'x'), 1000),
       413},
      {"two equal Content-Length", head + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc", 400},
      {"two different Content-Length", head + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
      {"a Content-Length list", head + "Content-Length: 3, 3\r\n\r\nabc", 400},
      {"Content-Length with chunked", head + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      {"chunked with Content-Length", head + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n0\r\n\r\n", 400},
      {"a coding before chunked", head + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 400},
      {"a coding that is not chunked", head + "Transfer-Encoding: gzip\r\n\r\n", 400},
      {"a header line without a colon", head + "Content-Length 3\r\n\r\nabc", 400},
      {"a folded header line", head + "X-A: 1\r\n  continued\r\nContent-Length: 0\r\n\r\n", 400},
      {"HTTP/1.1 without Host", "POST " + kTable + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 400},
      {"two Host headers", head + "Host: other\r\nContent-Length: 0\r\n\r\n", 400},
      {"an unknown HTTP version", "POST " + kTable + " HTTP/2.0\r\nHost: p\r\n\r\n", 400},
      {"a request line that is no HTTP", "HELLO\r\n\r\n", 400},
      {"an unknown expectation", head + "Expect: magic\r\nContent-Length: 0\r\n\r\n", 417},
      {"GET on the code table", "GET " + kTable + " HTTP/1.1\r\nHost: p\r\n\r\n", 405},
      {"DELETE on the report address", "DELETE " + kReport + " HTTP/1.1\r\nHost: p\r\n\r\n", 405},
      {"POST elsewhere", Post("/FR/PromoCodeTable/Other.aspx", kTableForm), 404},
      {"POST to a near miss", Post("/FR/PromoCodeTable/APIZorbelXaspx", kTableForm), 404},
  };
  for (const Refused& c : cases) {
    Wire wire(Port());
    ASSERT_TRUE(wire.Connected());
    wire.Send(c.request);
    const auto start = Clock::now();
    const std::string answer = wire.ReadAnswer(2s);
    const auto answered = Clock::now() - start;
    EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer.substr(0, 200);
    // Held, it would wait out the 5 s deadline; the margin is for a busy, sanitised test run.
    EXPECT_LT(answered, 1500ms) << c.what;
    EXPECT_TRUE(HasHeader(answer, "Connection: close")) << c.what << ": " << answer.substr(0, 300);
    if (c.status == 405) {
      EXPECT_TRUE(HasHeader(answer, "Allow: POST")) << c.what;
    }
    EXPECT_TRUE(wire.ReadAll(1500ms).closed) << c.what << ": the connection stays open";
  }
  // And the service goes on answering.
  Wire wire(Port());
  wire.Send(Post(kTable, kTableForm));
  EXPECT_EQ(StatusOf(wire.ReadAnswer()), 200);
}

// What is well formed is served: chunked bodies within the limit, pipelined requests, HTTP/1.0
// without Host, a 100-continue, a kept-alive connection answering again and again.
TEST_F(PromoHttpTest, WellFormedRequestsOfEveryShapeAreServed) {
  Start();
  Wire wire(Port());
  const std::string table = [&] {
    wire.Send(Post(kTable, kTableForm));
    return BodyOf(wire.ReadAnswer());
  }();
  ASSERT_NE(table.find(engine::Md5Hex("alpha")), std::string::npos) << table;

  const std::string head = "POST " + kTable + " HTTP/1.1\r\nHost: promo\r\n";
  wire.Send(head + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(kTableForm, 5));
  EXPECT_EQ(BodyOf(wire.ReadAnswer()), table);
  // Two requests in one write are answered in order on the same connection.
  wire.Send(Post(kTable, kTableForm) + Post(kTable, "namegame=%zz"));
  const std::string first = wire.ReadAnswer();
  EXPECT_EQ(BodyOf(first), table);
  const std::string second = wire.ReadAnswer();
  EXPECT_EQ(StatusOf(second), 400) << second;
  EXPECT_FALSE(HasHeader(second, "Connection: close")) << "a bad form is no reason to drop the connection";
  wire.Send(Post(kTable, kTableForm, "Expect: 100-continue\r\n"));
  const std::string continued = wire.ReadAnswer();
  EXPECT_EQ(StatusOf(continued), 100) << continued;
  EXPECT_EQ(BodyOf(wire.ReadAnswer()), table);

  Wire old(Port());
  old.Send("POST " + kTable + " HTTP/1.0\r\nContent-Length: " + std::to_string(kTableForm.size()) + "\r\n\r\n" +
           kTableForm);
  const auto reading = old.ReadAll();
  EXPECT_EQ(StatusOf(reading.bytes), 200);
  EXPECT_EQ(BodyOf(reading.bytes), table);
  EXPECT_TRUE(reading.closed) << "HTTP/1.0 without keep-alive closes after its answer";
}

// A client that sends its request slowly (slowloris) or not at all is cut off at the
// deadline with 408; an idle kept-alive connection is closed; both are logged with their
// address and the time they really took.
TEST_F(PromoHttpTest, DeadlinesCutOffSlowAndIdleClients) {
  promo::PromoServer::Options options;
  options.limits.requestDeadline = 400ms;
  options.limits.idleTimeout = 300ms;
  Start(options);

  Wire slowHeader(Port(), "127.0.0.2");
  Wire slowBody(Port(), "127.0.0.3");
  slowHeader.Send("POST " + kTable + " HTTP/1.1\r\nHost: p\r\n");
  slowBody.Send("POST " + kTable + " HTTP/1.1\r\nHost: p\r\nContent-Length: 40\r\n\r\nnamegame=");
  // One more header byte now and then must not buy time: the deadline covers the request.
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(100ms);
    slowHeader.Send("X");
  }
  for (Wire* wire : {&slowHeader, &slowBody}) {
    const auto reading = wire->ReadAll(1500ms);
    EXPECT_EQ(StatusOf(reading.bytes), 408) << reading.bytes;
    EXPECT_TRUE(reading.closed);
  }

  Wire idle(Port(), "127.0.0.4");
  idle.Send(Post(kTable, kTableForm));
  EXPECT_EQ(StatusOf(idle.ReadAnswer()), 200);
  const auto rest = idle.ReadAll(1500ms);
  EXPECT_TRUE(rest.closed);
  EXPECT_TRUE(rest.bytes.empty());
  EXPECT_LT(rest.took, 1s);

  const std::string log = LogText();
  for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex(std::string(" ") + address + " POST \\S+ 408 \\d+ ([0-9.]+)ms")))
        << log;
    const double ms = std::stod(m[1]);
    EXPECT_GE(ms, 390) << log;
    EXPECT_LT(ms, 1000) << log;
  }
}

// A malformed request is logged with its address, status and a true duration.
TEST_F(PromoHttpTest, RefusalsAreLoggedWithAddressStatusAndDuration) {
  Start();
  {
    Wire wire(Port(), "127.0.0.9");
    wire.Send("GARBAGE\r\n\r\n");
    wire.ReadAll(1s);
  }
  {
    Wire wire(Port(), "127.0.0.9");
    wire.Send("POST " + kTable + " HTTP/1.1\r\nHost: p\r\nContent-Length: 99999\r\n\r\n");
    wire.ReadAll(1s);
  }
  const std::string log = LogText();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, std::regex(" 127\\.0\\.0\\.9 - - 400 \\d+ ([0-9.]+)ms"))) << log;
  EXPECT_LT(std::stod(m[1]), 200) << log;
  ASSERT_TRUE(std::regex_search(log, m, std::regex(" 127\\.0\\.0\\.9 POST " + kTable + " 413 \\d+ ([0-9.]+)ms")))
      << log;
  EXPECT_LT(std::stod(m[1]), 200) << log;
}

// Connections beyond the cap of one address, or of all, are answered 503 at once and closed;
// other addresses are still served.
TEST_F(PromoHttpTest, ConnectionCapsRefuseTheSurplusAndServeTheRest) {
  promo::PromoServer::Options options;
  options.limits.connectionsPerAddress = 2;
  options.limits.connections = 3;
  Start(options);
  Wire a(Port(), "127.0.0.2"), b(Port(), "127.0.0.2");
  // Both held open by a first answer, so the server has surely counted them.
  for (Wire* w : {&a, &b}) {
    w->Send(Post(kTable, kTableForm));
    ASSERT_EQ(StatusOf(w->ReadAnswer()), 200);
  }
  Wire third(Port(), "127.0.0.2");
  third.Send(Post(kTable, kTableForm));
  auto reading = third.ReadAll(1500ms);
  EXPECT_EQ(StatusOf(reading.bytes), 503) << reading.bytes;
  EXPECT_TRUE(reading.closed);

  Wire other(Port(), "127.0.0.3");
  other.Send(Post(kTable, kTableForm));
  EXPECT_EQ(StatusOf(other.ReadAnswer()), 200);
  Wire fourth(Port(), "127.0.0.4");  // three open: the total cap
  fourth.Send(Post(kTable, kTableForm));
  reading = fourth.ReadAll(1500ms);
  EXPECT_EQ(StatusOf(reading.bytes), 503) << reading.bytes;
}

// Hundreds of connections trickling headers and hundreds more doing nothing do not hold up an
// honest request: no connection holds a thread.
TEST_F(PromoHttpTest, SlowAndIdleCrowdsDoNotDelayAnHonestRequest) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 1400) GTEST_SKIP() << "needs 1400 open files, " << files.rlim_cur << " allowed";
  promo::PromoServer::Options options;
  options.threads = 1;  // even one event thread
  Start(options);
  std::vector<std::unique_ptr<Wire>> crowd;
  for (int i = 0; i < 600; ++i) {
    // 127.0.1.x .. 127.0.3.x: within the per-address cap
    const std::string from = "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
    crowd.push_back(std::make_unique<Wire>(Port(), from.c_str()));
    if (i % 2 == 0) crowd.back()->Send("POST " + kTable + " HTTP/1.1\r\nHost: p\r\nX-Slow: ");
  }
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < crowd.size(); i += 2) crowd[i]->Send("a");
    Wire honest(Port());
    const auto start = Clock::now();
    honest.Send(Post(kTable, kTableForm));
    EXPECT_EQ(StatusOf(honest.ReadAnswer()), 200);
    // Held up, it waited seconds; the margin is for a busy, sanitised test run.
    EXPECT_LT(Clock::now() - start, 1000ms) << "round " << round;
  }
}

// Behind the nginx in front, the client is who X-Forwarded-For names, but only when the
// connection comes from a configured proxy: anyone else could name anyone.
TEST_F(PromoHttpTest, ForwardedForIsBelievedOnlyFromATrustedProxy) {
  promo::PromoServer::Options options;
  options.trustedProxies = {"127.0.0.5"};
  options.service.reportBurst = 1;
  options.service.reportsPerSecond = 0.001;
  options.service.networkShare = 1;
  Start(options);
  const auto report = [&](const char* from, const std::string& forwarded, int id) {
    Wire wire(Port(), from);
    wire.Send(Post(kReport, "PlayerName=Guest_a&Promo=" + std::to_string(id) + "&count=0&namegame=Bendshot",
                   forwarded.empty() ? "" : "X-Forwarded-For: " + forwarded + "\r\n"));
    return StatusOf(wire.ReadAnswer());
  };
  EXPECT_EQ(report("127.0.0.5", "203.0.113.7", 0), 200);
  EXPECT_EQ(report("127.0.0.5", "203.0.113.7", 1), 429) << "the same forwarded client";
  EXPECT_EQ(report("127.0.0.5", "1.2.3.4, 198.51.100.9", 1), 200) << "the proxy's own entry is the last one";
  EXPECT_EQ(report("127.0.0.5", "not an address", 1), 200) << "garbage: the proxy itself, a fresh bucket";
  EXPECT_EQ(report("127.0.1.6", "192.0.2.1", 1), 200);
  EXPECT_EQ(report("127.0.1.6", "192.0.2.2", 1), 429) << "an untrusted peer is limited by its own address";
  const std::string log = LogText();
  EXPECT_NE(log.find(" 203.0.113.7 POST "), std::string::npos) << log;
  EXPECT_NE(log.find(" 127.0.1.6 POST "), std::string::npos) << log;
  EXPECT_EQ(log.find("192.0.2.1"), std::string::npos) << log;
}

// Retry-After says when the configured rate gives the next token.
TEST_F(PromoHttpTest, RetryAfterFollowsTheConfiguredRate) {
  for (const auto& [perSecond, seconds] :
       std::vector<std::pair<double, std::string>>{{0.1, "10"}, {0.5, "2"}, {4, "1"}}) {
    promo::PromoServer::Options options;
    options.service.reportBurst = 1;
    options.service.reportsPerSecond = perSecond;
    Start(options);
    Wire wire(Port());
    const std::string form = "PlayerName=Guest_a&Promo=0&count=0&namegame=Bendshot";
    wire.Send(Post(kReport, form));
    EXPECT_EQ(StatusOf(wire.ReadAnswer()), 200);
    wire.Send(Post(kReport, form));
    const std::string answer = wire.ReadAnswer();
    EXPECT_EQ(StatusOf(answer), 429);
    EXPECT_TRUE(HasHeader(answer, "Retry-After: " + seconds)) << perSecond << ": " << answer;
    server_->Stop();
    server_.reset();
  }
}

}  // namespace

// A page on another origin (the web build served elsewhere) may read the answers only when the
// service names its origin: then its preflight is answered and its posts carry the CORS headers;
// other origins, and every origin without the setting, get what they always got.
TEST_F(PromoHttpTest, AConfiguredOriginIsAnsweredAcrossOriginsAndNoOtherIs) {
  promo::PromoServer::Options options;
  options.corsOrigins = {"http://play.example"};
  Start(options);
  const auto preflight = [](const std::string& origin) {
    return "OPTIONS " + kReport + " HTTP/1.1\r\nHost: promo\r\nOrigin: " + origin +
           "\r\nAccess-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: content-type\r\n\r\n";
  };
  {
    Wire wire(Port());
    wire.Send(preflight("http://play.example"));
    const std::string answer = wire.ReadAnswer();
    EXPECT_EQ(StatusOf(answer), 204) << answer;
    for (const char* header : {"Access-Control-Allow-Origin: http://play.example", "Access-Control-Allow-Methods: POST",
                               "Access-Control-Allow-Headers: Content-Type", "Vary: Origin"})
      EXPECT_TRUE(HasHeader(answer, header)) << header << " missing from:\n" << answer;
    // The same connection goes on to the post itself, which the page may then read.
    wire.Send(Post(kTable, kTableForm, "Origin: http://play.example\r\n"));
    const std::string table = wire.ReadAnswer();
    EXPECT_EQ(StatusOf(table), 200) << table;
    EXPECT_TRUE(HasHeader(table, "Access-Control-Allow-Origin: http://play.example")) << table;
  }
  {
    Wire wire(Port());
    wire.Send(preflight("http://elsewhere.example"));
    const std::string answer = wire.ReadAnswer();
    EXPECT_EQ(StatusOf(answer), 405) << "an origin not named is refused as any other method: " << answer;
    EXPECT_EQ(answer.find("Access-Control-Allow-Origin"), std::string::npos) << answer;
  }
  {
    Wire wire(Port());
    wire.Send(Post(kTable, kTableForm, "Origin: http://elsewhere.example\r\n"));
    const std::string answer = wire.ReadAnswer();
    EXPECT_EQ(StatusOf(answer), 200) << answer;
    EXPECT_EQ(answer.find("Access-Control-Allow-Origin"), std::string::npos) << answer;
  }
}

TEST_F(PromoHttpTest, WithoutTheSettingNoOriginIsAnsweredAcrossOrigins) {
  Start();
  Wire wire(Port());
  wire.Send("OPTIONS " + kTable +
            " HTTP/1.1\r\nHost: promo\r\nOrigin: http://play.example\r\nAccess-Control-Request-Method: POST\r\n\r\n");
  const std::string answer = wire.ReadAnswer();
  EXPECT_EQ(StatusOf(answer), 405) << answer;
  EXPECT_TRUE(HasHeader(answer, "Allow: POST")) << answer;
  EXPECT_EQ(answer.find("Access-Control-Allow-Origin"), std::string::npos) << answer;
}
