#pragma once
// Marks an object as a panel or dialog of the interface and tells listeners each time it shows
// or hides (the headless trace writes them as `ui` lines). Put it on the panel's own object.

#include <string>

#include "platform/CallbackList.h"
#include "platform/Component.h"

namespace engine {

class UiPanel : public Component {
 public:
  struct Change {
    std::string name;  // the panel object's name
    bool shown = false;
  };
  static CallbackList<const Change&>& Changes();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
