// Stored level recipes: accepted only whole, within the stage limit, naming stages that exist.

#include "FuzzSupport.h"
#include "level/LevelBuilder.h"

namespace {

// Three designed levels of 2, 3 and 1 stages.
LevelContinarSettings Levels() {
  LevelContinarSettings levels;
  for (int stages : {2, 3, 1}) {
    LevelSettings level;
    for (int s = 0; s < stages; ++s) level.Level.stages.push_back({"Board" + std::to_string(s)});
    levels.LevelsContainer.push_back(level);
  }
  return levels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const LevelContinarSettings levels = Levels();
  const auto refs = LevelBuilder::ParseRecipe(fuzz::Text(data, size), levels);
  if (!refs) return 0;
  fuzz::Check(!refs->empty() && refs->size() <= static_cast<std::size_t>(LevelBuilder::kMaxRecipeStages),
              "stage count");
  for (const auto& [a, b] : *refs) {
    fuzz::Check(a >= 0 && a < static_cast<int>(levels.LevelsContainer.size()), "designed level exists");
    fuzz::Check(b >= 0 && b < static_cast<int>(levels.LevelsContainer[a].Level.stages.size()), "stage exists");
  }
  return 0;
}
