#pragma once
// The promo service on HTTP (cpp-httplib): the game's three POST addresses under a base path
// ("/FR" by default, which is where the game looks: server_url + "/FR/PromoCodeTable/...").
//
// cpp-httplib gives each connection a worker thread for as long as the connection is kept
// alive, so the pool is the number of clients served at once; later connections wait for a
// free worker. TCP_NODELAY is on: without it every keep-alive answer sits out the client's
// delayed acknowledgement (about 40 ms).
//
// For tests and tools the server also runs in-process:
//   promo::PromoServer server(store, {.port = 0});
//   server.Start();                       // bound, answering on a thread
//   std::string url = server.Url();       // "http://127.0.0.1:40123"
//   ...                                   // BENDSHOT_SERVER_URL=url points the game at it
//   server.Stop();                        // finishes what is in flight

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "promo/AccessLog.h"
#include "promo/PromoService.h"
#include "promo/PromoStore.h"

namespace promo {

class PromoServer {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: a free port
    std::string base = "/FR";
    int threads = 512;          // connections served at once
    int keepAliveRequests = 1000;
    int keepAliveSeconds = 5;   // an idle kept-alive connection is closed after this
    int ioTimeoutSeconds = 5;   // a client that stalls mid-request is dropped after this
    PromoService::Options service;
  };

  // `log` may be null (no access log); both must outlive the server.
  PromoServer(PromoStore& store, Options options, AccessLog* log = nullptr);
  ~PromoServer();
  PromoServer(const PromoServer&) = delete;
  PromoServer& operator=(const PromoServer&) = delete;

  // Binds the address; throws std::runtime_error when it cannot. Returns the port.
  int Bind();
  // Answers until Stop(); call after Bind().
  void Run();
  // Bind() and Run() on a thread of its own.
  void Start();
  // Stops accepting, lets requests in flight finish (their writes are committed), returns.
  // Safe from any thread, also more than once.
  void Stop();

  int Port() const { return port_; }
  std::string Url() const;  // "http://HOST:PORT", the game's server_url
  PromoService& Service() { return service_; }

 private:
  class Http;
  void Route();

  Options options_;
  AccessLog* log_;
  PromoService service_;
  std::unique_ptr<Http> http_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> runEntered_{false};
  std::atomic<bool> runEnded_{false};
  std::atomic<bool> stopRequested_{false};
};

}  // namespace promo
