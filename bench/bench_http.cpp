// What the HTTP client adds to a frame: an idle frame against one while 10 promo-sized form
// posts wait for their answers (goal: at most 20 us more).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/ServerLink.h"
#include "system/HttpClient.h"
#include "engine/World.h"

namespace {

// A loopback port that takes connections (the kernel completes them from its backlog) and never
// answers: the requests stay in flight for the whole measurement.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("no loopback listener");
    port_ = ntohs(a.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/FR/PromoCodeTable/APIZorbel.aspx"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

void Frames(benchmark::State& state, int requests) {
  SilentListener listener;
  engine::World world;
  engine::HttpClient::Options o;
  o.totalTimeout = std::chrono::milliseconds(3'600'000);
  ServerLink::Use(world, std::make_unique<engine::HttpClient>(o));
  for (int i = 0; i < requests; ++i)
    ServerLink::Http(world).PostForm(listener.Url(), {{"PlayerName", "Guest_1a2b3"},
                                                      {"Promo", ""},
                                                      {"count", "100"},
                                                      {"namegame", "Bendshot"},
                                                      {"NameGame", "Bendshot"}});
  // Let every connection open and its form go out, so the loop measures requests waiting.
  for (int i = 0; i < 200; ++i) world.Frame();
  for (auto _ : state) world.Frame();
  if (ServerLink::Http(world).InFlight() != static_cast<std::size_t>(requests))
    state.SkipWithError("a request ended early");
}

void BM_FrameHttpIdle(benchmark::State& state) { Frames(state, 0); }
void BM_FrameHttp10InFlight(benchmark::State& state) { Frames(state, 10); }
BENCHMARK(BM_FrameHttpIdle);
BENCHMARK(BM_FrameHttp10InFlight);

}  // namespace
