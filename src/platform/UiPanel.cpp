/*
 * Turns each enabling or disabling of a panel into a Change sent to one list that all panels
 * share.
 */
#include "platform/UiPanel.h"

#include "platform/GameObject.h"

namespace engine {

CallbackList<const UiPanel::Change&>& UiPanel::Changes() {
  static CallbackList<const Change&> changes;
  return changes;
}

void UiPanel::OnEnable() { Changes().Invoke(Change{gameObject().name(), true}); }
void UiPanel::OnDisable() { Changes().Invoke(Change{gameObject().name(), false}); }

}  // namespace engine
