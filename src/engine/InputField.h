#pragma once
// A one-line text entry field. The window feeds the focused field from the keyboard (SDL text
// input, backspace, delete, arrows, home, end, paste); the headless driver types into it. Its
// label (`textComponent`, a Text on the field or below it) shows the text; the frontend draws the
// caret while the field has focus.
//
// Text is UTF-8 and edited by whole characters: the caret sits between characters, the length
// limit counts characters, and bytes that are not valid UTF-8 or are control characters (line
// breaks included: the field has one line) never get in.

#include <cstddef>
#include <string>
#include <string_view>

#include "system/CallbackList.h"
#include "engine/Component.h"
#include "engine/Handle.h"

namespace engine {

class Text;

class InputField : public Component {
 public:
  Handle<Text> textComponent;
  int characterLimit = 0;  // 0: no limit
  bool interactable = true;
  CallbackList<const std::string&> onValueChanged;

  const std::string& text() const { return text_; }
  // Replaces the whole text (cut to the limit, cleaned as typing is); the caret goes to its end.
  void SetText(std::string_view text);
  // Caret position in bytes from the start; always on a character boundary.
  std::size_t caret() const { return caret_; }
  std::size_t Length() const;  // in characters

  // Takes the focus from any other field; refused (false) when inactive or not interactable.
  bool Focus();
  void Blur();
  bool focused() const;
  // The field with the focus, or null.
  static InputField* Focused();

  // Editing at the caret. Typing past the limit keeps what fits.
  void Type(std::string_view text);
  void Paste(std::string_view text) { Type(text); }
  void Backspace();
  void Delete();
  void MoveCaret(int characters);  // negative: to the left
  void Home() { caret_ = 0; }
  void End() { caret_ = text_.size(); }

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Changed();
  std::size_t Room(std::size_t used) const;  // characters that may still be added
  std::string text_;
  std::size_t caret_ = 0;
};

}  // namespace engine
