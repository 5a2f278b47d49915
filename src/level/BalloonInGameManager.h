#pragma once
// The row of balloons on the level screen: the keys held towards the best reward chest, at most
// three, stored under "CountBalloon".

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Image.h"

class BalloonInGameManager : public engine::Component {
 public:
  static BalloonInGameManager* instance;
  std::string emptyBalloon, fullBallon;  // sprite names
  std::vector<engine::Handle<engine::Image>> balloonList;
  int countBalloon = 0;

  void IncreaseBalloon();
  void ResetBalloon();
  // One balloon spent (the best reward chest): the last full image empties; never below 0.
  void DecreaseBalloon();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};
