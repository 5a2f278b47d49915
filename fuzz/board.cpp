// Board nodes (and every template in the same format): any JSON is loaded or refused with an
// AssetError naming the file, and a template that loads builds in a world.

#include <stdexcept>

#include "FuzzSupport.h"
#include "content/NodeLoader.h"
#include "engine/GameObject.h"
#include "system/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::ordered_json json;
  try {
    json = engine::Resources::ParseJson(fuzz::Text(data, size), "boards/Fuzz.json");
  } catch (const std::runtime_error&) {
    return 0;
  }
  engine::Template t;
  try {
    t = content::NodeLoader::Load(content::AssetReader(json, "boards/Fuzz.json"), nullptr);
  } catch (const content::AssetError& e) {
    fuzz::Check(std::string_view(e.what()).starts_with("boards/Fuzz.json: "), "errors name the file");
    return 0;
  }
  engine::World world;
  engine::GameObject* board = world.Instantiate(t, engine::Vector3{0, 0, 0}, engine::Quaternion::Identity());
  fuzz::Check(board != nullptr && board->name() == t.name, "a loaded template builds");
  world.Frame();
  return 0;
}
