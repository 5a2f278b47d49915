#pragma once
// The promo service on HTTP/1.1 (Boost.Beast on Boost.Asio): the game's three POST addresses
// under a base path ("/FR" by default, which is where the game looks:
// server_url + "/FR/PromoCodeTable/...").
//
// A fixed pool of event threads (one per core by default) serves every connection; a
// connection costs a socket, a small buffer and a parser, never a thread. Work that may wait on
// the database (reports, a player's list, a code table that must be rebuilt) goes to a separate
// pool of store threads, so a slow disk or a database outage never stops the event threads from
// answering the cached code table.
//
// Every limit below is a setting with a safe default. A request over one is answered at once
// (400, 408, 413, 414, 431, 503) with "Connection: close", logged with the client's address, the
// status and how long it really took, and its connection closed. Parsing is strict, so a proxy
// in front and this service can never disagree about where a request ends: two Content-Length
// headers (even equal ones), Content-Length with Transfer-Encoding, a Transfer-Encoding other
// than "chunked", a malformed header line, and HTTP/1.1 without exactly one Host are all 400.
//
// For tests and tools the server also runs in-process:
//   promo::PromoServer server(store, {.port = 0});
//   server.Start();                       // bound, answering on its threads
//   std::string url = server.Url();       // "http://127.0.0.1:40123"
//   ...                                   // BENDSHOT_SERVER_URL=url points the game at it
//   server.Stop();                        // finishes what is in flight

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "promo/AccessLog.h"
#include "promo/PromoForm.h"
#include "promo/PromoService.h"
#include "promo/PromoStore.h"

namespace promo {

class PromoServer {
 public:
  struct Limits {
    std::size_t headerBytes = 8192;  // the request line and every header line together
    std::size_t headerCount = 64;
    std::size_t uriBytes = 2048;
    std::size_t bodyBytes = kMaxFormBytes;            // decoded bytes, the same with or without chunking
    std::chrono::milliseconds requestDeadline{5000};  // first byte of a request to its last
    std::chrono::milliseconds idleTimeout{5000};      // waiting for a request's first byte
    std::size_t connections = 16384;                  // open at once, in all
    std::size_t connectionsPerAddress = 128;          // open at once from one client address
    std::size_t keepAliveRequests = 1000;             // then the connection is closed
    std::size_t storeQueue = 2048;                    // requests waiting for the store; more are answered 503
  };

  struct Options {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: a free port
    std::string base = "/FR";
    int threads = 0;        // event threads; 0: one per core
    int storeThreads = 64;  // threads that may wait on a database read at once (reports hold none)
    Limits limits;
    // Peers whose X-Forwarded-For names the client (the nginx in front). Their own connections
    // are not held to the per-address cap: every player arrives through them.
    std::vector<std::string> trustedProxies;
    // Origins of the web pages that may call the service from a browser ("https://play.example";
    // "*" for any): their requests get CORS headers and their preflights are answered. Empty: a
    // browser on another origin cannot read the answers, which is how it was.
    std::vector<std::string> corsOrigins;
    PromoService::Options service;
  };

  // `log` may be null (no access log); both must outlive the server.
  PromoServer(PromoStore& store, Options options, AccessLog* log = nullptr);
  ~PromoServer();
  PromoServer(const PromoServer&) = delete;
  PromoServer& operator=(const PromoServer&) = delete;

  // Binds the address; throws std::runtime_error when it cannot. Returns the port.
  int Bind();
  // Answers until Stop(); call after Bind(). Runs the event threads and returns when they end.
  void Run();
  // Bind() and Run() on a thread of its own.
  void Start();
  // Stops accepting, lets requests in flight finish (their writes are committed), returns.
  // Safe from any thread, also more than once.
  void Stop();

  int Port() const { return port_; }
  std::string Url() const;  // "http://HOST:PORT", the game's server_url
  PromoService& Service() { return service_; }
  // Connections open now (for tests and the load scripts' reading of the service).
  std::size_t OpenConnections() const;

  class Http;  // the network side, kept out of this header (Boost is heavy to include)

 private:
  Options options_;
  AccessLog* log_;
  PromoService service_;
  std::unique_ptr<Http> http_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace promo
