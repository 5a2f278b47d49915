/*
 * Finds or creates the world's HTTP client: Http returns the one already registered, or builds one
 * from the global settings and registers it through Use.
 */
#include "app/ServerLink.h"

#include "system/Settings.h"

engine::HttpClient& ServerLink::Http(engine::World& world) {
  if (ServerLink* link = world.FindService<ServerLink>()) return *link->client_;
  return Use(world, std::make_unique<engine::HttpClient>(engine::HttpClient::OptionsFrom(engine::Settings::Global())));
}

engine::HttpClient& ServerLink::Use(engine::World& world, std::unique_ptr<engine::HttpClient> client) {
  return *world.SetService(std::make_unique<ServerLink>(std::move(client))).client_;
}
