#pragma once
// Holds the stage boards of the current level in stage order. Kept across scene changes: the
// menu fills it, the level reads it.

#include <vector>

#include "engine/GameObject.h"

class LevelHolder : public engine::Component {
 public:
  static LevelHolder* instance;
  std::vector<engine::Handle<engine::GameObject>> StagesList;

  // Destroys every board and starts an empty list.
  void ClearList();
  // Appends a board and makes it a child of the holder, so it survives the change to the level.
  void AddStage(engine::GameObject* board);

 protected:
  void Awake() override;
  void OnDestroy() override;
};
