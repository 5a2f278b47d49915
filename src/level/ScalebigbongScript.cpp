#include "level/ScalebigbongScript.h"

#include "engine/GameObject.h"
#include "engine/Tween.h"

void ScalebigbongScript::Start() {
  // Unscaled: the pulse keeps going on panels shown while the game is paused. Depth does not
  // matter to interface widgets.
  engine::TweenScale(transform(), engine::Vector3{ScaleSize, ScaleSize, 0}, 0.5f)
      .SetLoops(-1, engine::LoopType::Yoyo)
      .SetUpdate(true);
}
