#pragma once
// The game's line to its server: a world's HTTP client, kept by the world as a service its
// frame polls, so answers arrive in frame step 5, before sequences resume. Made on first use
// with the build settings' time limits and answer cap.

#include <memory>

#include "engine/World.h"
#include "system/HttpClient.h"

class ServerLink final : public engine::World::PolledService {
 public:
  explicit ServerLink(std::unique_ptr<engine::HttpClient> client) : client_(std::move(client)) {}
  void Poll(double wait) override { client_->Poll(wait); }

  // The world's client, made with the build settings' options when it has none yet.
  static engine::HttpClient& Http(engine::World& world);
  // Gives the world `client` in place of the one it has (tests choose short time limits).
  static engine::HttpClient& Use(engine::World& world, std::unique_ptr<engine::HttpClient> client);

 private:
  std::unique_ptr<engine::HttpClient> client_;
};
