// The game's HTTP client lives in its world as a polled service: answers arrive in the frame's
// network step, before the sequences that wait on them resume.

#include "app/ServerLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Sequence.h"
#include "support/LocalHttpServer.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using testing_support::LocalHttpServer;

// Waits for a request the way the game's request sequences do.
class Waiter : public engine::Component {
 public:
  engine::Sequence Wait(std::shared_ptr<HttpRequest> request, std::vector<std::string>* out) {
    const HttpRequest* r = request.get();  // the frame holds the request; GCC 12 mis-destroys owning captures here
    co_await engine::WaitUntil([r] { return r->done(); });
    out->push_back("sequence in frame " + std::to_string(world().time().frameCount));
  }
};

TEST(ServerLink, TheWorldPollsItsClientInItsFrameBeforeSequencesResume) {
  LocalHttpServer server;
  server.Route("/hi", "hello");
  engine::World world;
  HttpClient::Options o;
  o.totalTimeout = std::chrono::milliseconds(400);
  ServerLink::Use(world, std::make_unique<HttpClient>(o));
  world.SetNetworkWait(0.002);
  std::vector<std::string> steps;
  auto* waiter = world.CreateObject("Waiter")->AddComponent<Waiter>();
  auto request = ServerLink::Http(world).PostForm(server.Url("/hi"), {}, [&](const HttpRequest& r) {
    steps.push_back("callback " + r.text() + " in frame " + std::to_string(world.time().frameCount));
  });
  waiter->StartSequence(waiter->Wait(request, &steps));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (steps.size() < 2 && std::chrono::steady_clock::now() < limit) world.Frame();
  ASSERT_EQ(steps.size(), 2u);
  const std::string frame = std::to_string(world.time().frameCount);
  EXPECT_EQ(steps[0], "callback hello in frame " + frame);
  EXPECT_EQ(steps[1], "sequence in frame " + frame);
}

TEST(ServerLink, IsMadeOnceAWorldAndReplacedByUse) {
  engine::World world;
  EXPECT_EQ(world.FindService<ServerLink>(), nullptr) << "nothing is made before it is asked for";
  HttpClient& first = ServerLink::Http(world);
  EXPECT_EQ(&ServerLink::Http(world), &first) << "the same client on every call";
  HttpClient& chosen = ServerLink::Use(world, std::make_unique<HttpClient>(HttpClient::Options{}));
  EXPECT_NE(&chosen, &first);
  EXPECT_EQ(&ServerLink::Http(world), &chosen) << "Use replaces the world's client";
}

}  // namespace
