#include "level/LevelBuilder.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "system/Log.h"
#include "system/PrefsStore.h"
#include "engine/Random.h"
#include "engine/World.h"

namespace {

using Keys = MetaData::Strings::Keys;
using Tags = MetaData::Strings::Tags;

}  // namespace

// Anything but a whole recipe is refused: half a recipe would give a level other than the one stored.
std::optional<std::vector<LevelBuilder::BoardRef>> LevelBuilder::ParseRecipe(std::string_view text,
                                                                             const LevelContinarSettings& levels) {
  std::vector<int> numbers;
  while (true) {
    // A damaged text may be long; no recipe the game accepts has more numbers than this.
    if (numbers.size() > 1 + 2 * static_cast<std::size_t>(kMaxRecipeStages)) return std::nullopt;
    const std::size_t slash = text.find('/');
    const std::string_view field = text.substr(0, slash);
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    numbers.push_back(value);
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  const int count = numbers[0];
  if (count < 1 || count > kMaxRecipeStages || numbers.size() != 1 + 2 * static_cast<std::size_t>(count))
    return std::nullopt;
  std::vector<BoardRef> refs;
  const int c = static_cast<int>(levels.LevelsContainer.size());
  for (int i = 0; i < count; ++i) {
    const int a = numbers[1 + 2 * i], b = numbers[2 + 2 * i];
    if (a < 0 || a >= c) return std::nullopt;
    if (b < 0 || b >= static_cast<int>(levels.LevelsContainer[a].Level.stages.size())) return std::nullopt;
    refs.emplace_back(a, b);
  }
  return refs;
}

std::string LevelBuilder::DrawRecipe() const {
  auto& random = engine::Random::Global();
  const int c = static_cast<int>(levels.LevelsContainer.size());
  std::string recipe = "3";
  for (int i = 0; i < 3; ++i) {
    // The last designed level is never drawn.
    const int a = random.Range(0, c - 1);
    const int stages = c > 0 ? static_cast<int>(levels.LevelsContainer[a].Level.stages.size()) : 0;
    const int b = random.Range(0, stages);
    recipe += "/" + std::to_string(a) + "/" + std::to_string(b);
  }
  return recipe;
}

void LevelBuilder::WriteRecipes() const {
  auto& store = engine::PrefsStore::Current();
  engine::PrefsStore::Batch batch(store);
  for (int k = 0; k < kRecipeCount; ++k) {
    const std::string key = MetaData::LevelRecipeKey(k);
    const std::string recipe = DrawRecipe();
    store.SetString(key, recipe);
    // Kept in the log too, so a generated level a player reports can be rebuilt from it.
    engine::Log::Info(key + " = " + recipe);
  }
}

void LevelBuilder::Build(int n, LevelHolder& holder) const {
  holder.ClearList();
  const int c = static_cast<int>(levels.LevelsContainer.size());
  if (c == 0) {
    engine::Log::Error("No designed levels are loaded; level " + std::to_string(n) + " cannot be built");
    return;
  }
  if (n < 0) {
    engine::Log::Warning("Level " + std::to_string(n) + " does not exist; building level 0");
    n = 0;
  }

  std::vector<std::string> names;
  if (n < c) {
    for (const auto& stage : levels.LevelsContainer[n].Level.stages) names.push_back(stage.Board);
  } else {
    // Only 1000 recipes are written; later levels cycle through them again.
    const std::string key = MetaData::LevelRecipeKey((n - c) % kRecipeCount);
    auto& store = engine::PrefsStore::Current();
    const std::string stored = store.GetString(key);
    auto refs = ParseRecipe(stored, levels);
    if (!refs) {
      // A lost or damaged recipe would leave the level without stages; draw a new one the way
      // the first run does and keep it, so the level stays the same from now on.
      const std::string fresh = DrawRecipe();
      // A damaged text may be any length; the start is enough to recognise it.
      const std::string shown = stored.size() > 120 ? stored.substr(0, 120) + "..." : stored;
      engine::Log::Warning("Level recipe \"" + key + "\" " +
                           (store.HasKey(key) ? "is not a recipe of 1 to " + std::to_string(kMaxRecipeStages) +
                                                    " stages (\"" + shown + "\")"
                                              : std::string("is missing")) +
                           "; stored a new one: \"" + fresh + "\"");
      store.SetString(key, fresh);
      refs = ParseRecipe(fresh, levels);
    }
    if (refs)
      for (const auto& [a, b] : *refs) names.push_back(levels.LevelsContainer[a].Level.stages[b].Board);
    else
      engine::Log::Error("No recipe can be drawn for level " + std::to_string(n) + ": a designed level has no stages");
  }

  auto& world = holder.world();
  auto& random = engine::Random::Global();
  bool keyPlaced = false;
  int index = 0;
  for (const std::string& name : names) {
    const auto found = boards.find(name);
    if (found == boards.end() || !found->second) {
      engine::Log::Error("Level " + std::to_string(n) + " names board \"" + name + "\", which is not loaded; skipped");
      continue;
    }
    engine::GameObject* board =
        world.Instantiate(found->second, engine::Vector3{0, 0, kBoardSpacing * index}, engine::Quaternion::Identity());
    if (index == 0) {
      auto& store = engine::PrefsStore::Current();
      store.SetInt(std::string(Keys::AiCurrentSkin), random.Range(0, skinCount));
      store.SetInt(std::string(Keys::AiCurrentBall), random.Range(0, aiBallCount));
    }

    // The pick-ups join the board's children: walk the markers as the board came.
    const std::vector<engine::Transform*> children = board->transform().children();
    for (std::size_t i = 0; i < children.size(); ++i) {
      engine::Transform* marker = children[i];
      if (!marker->gameObject().CompareTag(Tags::RewardPostionTag)) continue;
      const engine::Template* pickup = nullptr;
      if (!keyPlaced && (i + 1 == children.size() || random.Value() <= KeyShowImpressionRate)) {
        pickup = &keyTemplate;
        keyPlaced = true;
      } else if (random.Value() <= GoldShowImpressionRate) {
        pickup = &goldTemplate;
      }
      if (pickup && *pickup)
        world.Instantiate(*pickup, marker->position(), engine::Quaternion::Identity(), &board->transform());
    }
    holder.AddStage(board);
    ++index;
  }
  if (index == 0) engine::Log::Error("Level " + std::to_string(n) + " has no boards to play");
}
