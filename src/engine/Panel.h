#pragma once
// Marks an object whose showing and hiding the player notices: a panel, a canvas, a dialog.
// Every change of its visibility while it lives is reported through Events(), so the headless
// trace and the tests can follow the screens without knowing every screen's class. An object
// that is destroyed (a scene left) is not reported as hidden: the scene change says it.

#include "system/CallbackList.h"
#include "engine/Component.h"

namespace engine {

class Panel : public Component {
 public:
  // The object, and whether it is now shown. Fired on OnEnable and OnDisable of a live object,
  // so a panel built shown reports once when it wakes and a panel built hidden stays silent.
  static CallbackList<const GameObject&, bool>& Events();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
