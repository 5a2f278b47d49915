#include "level/LevelHolder.h"

#include "engine/World.h"

LevelHolder* LevelHolder::instance = nullptr;

void LevelHolder::Awake() {
  if (instance && instance != this) {
    // A scene that places its own holder meets the one kept from earlier: the first one stays.
    world().Destroy(&gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(&gameObject());
}

void LevelHolder::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void LevelHolder::ClearList() {
  for (auto& board : StagesList)
    if (board) world().Destroy(board.Get());
  StagesList = {};
}

void LevelHolder::AddStage(engine::GameObject* board) {
  if (!board) return;
  board->transform().SetParent(&transform());
  StagesList.emplace_back(board);
}
