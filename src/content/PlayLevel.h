#pragma once
// Starts level n straight away, as the headless driver does with --level: loads the catalog and
// the profile, writes what the first run would have written, assembles the level's boards into
// the level holder and loads scene "InGame". Needs the application objects.

#include <string>

namespace engine {
class World;
}

namespace content {

// Returns an empty string on success, else why the level cannot start (nothing is loaded then).
std::string PlayLevel(engine::World& world, int level);

}  // namespace content
