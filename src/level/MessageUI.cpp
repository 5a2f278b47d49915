#include "level/MessageUI.h"

#include "engine/GameObject.h"
#include "engine/Input.h"

void MessageUI::Awake() {
  // Wired at creation rather than on the first frame, so a press in the frame the dialog first
  // opens already answers it.
  if (ButtonOk) ButtonOk->onClick.Add<&MessageUI::OkButton_OnClick>(this);
  if (ButtonCancle) ButtonCancle->onClick.Add<&MessageUI::CancelButton_OnClick>(this);
  if (ButtonExit) ButtonExit->onClick.Add<&MessageUI::CancelButton_OnClick>(this);
}

void MessageUI::Update() {
  if (engine::Input::GetKeyUp("back")) CancelButton_OnClick();
}

void MessageUI::OnDisable() {
  // Each opening starts with both answers offered unless the opener hides one.
  EnableOkButton(true);
  EnableCancelButton(true);
}

void MessageUI::EnableOkButton(bool enable) {
  if (ButtonOk) ButtonOk->gameObject().SetActive(enable);
}

void MessageUI::EnableCancelButton(bool enable) {
  if (ButtonCancle) ButtonCancle->gameObject().SetActive(enable);
}

void MessageUI::OkButton_OnClick() { OkClicked.Invoke(); }
void MessageUI::CancelButton_OnClick() { CancelClicked.Invoke(); }

void MessageUI::Show() { gameObject().SetActive(true); }
void MessageUI::Hide() { gameObject().SetActive(false); }
bool MessageUI::IsShown() const { return gameObject().activeInHierarchy(); }
