#pragma once
// The dialog base: a message and up to three buttons (OK, cancel, and an optional close that acts
// as cancel). The opener sets what each answer does; the back key answers cancel.

#include "app/GameManager.h"
#include "engine/Button.h"
#include "engine/Handle.h"
#include "engine/Component.h"
#include "engine/Text.h"

class MessageUI : public engine::Component {
 public:
  engine::Handle<engine::Text> TextMessge;
  engine::Handle<engine::Text> TextOkButon, TextCancleButton;
  engine::Handle<engine::Button> ButtonOk, ButtonCancle;
  engine::Handle<engine::Button> ButtonExit;  // optional
  GameManager::Callback OkClicked, CancelClicked;

  void EnableOkButton(bool enable);
  void EnableCancelButton(bool enable);
  void OkButton_OnClick();
  void CancelButton_OnClick();

  // Replaces both answers at once (either may be empty: that answer then does nothing).
  template <auto Ok, auto Cancel, class C>
  void SetAnswers(C* owner) {
    OkClicked.Clear();
    CancelClicked.Clear();
    OkClicked.Add<Ok>(owner);
    CancelClicked.Add<Cancel>(owner);
  }
  void Show();
  void Hide();
  bool IsShown() const;

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;
};
