/*
 * Edits a line of UTF-8 text at a byte caret and keeps track of which field has the focus. Text
 * enters only through Cleaned(), which drops bad bytes and control characters and stops at the
 * limit; the editing methods can therefore find character boundaries by looking at continuation
 * bytes alone. After an edit the caret is set first, then Changed() updates the label and tells
 * the listeners.
 */
#include "engine/InputField.h"

#include "engine/GameObject.h"
#include "engine/Text.h"

namespace engine {
namespace {

// One slot shared by all fields, so at most one has the focus. As a Handle it reads empty once
// that field is destroyed.
Handle<InputField>& FocusSlot() {
  static Handle<InputField> focused;
  return focused;
}

// Length of the valid UTF-8 sequence at s[i] and its code point, or 0 for a bad byte.
std::size_t Utf8At(std::string_view s, std::size_t i, char32_t& cp) {
  // The caller must pass i < s.size(), as the lead byte is read unchecked; cont() checks the
  // bounds of the later ones.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const auto cont = [&](std::size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
  const unsigned char c = b(0);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t n = 0;
  // Lead bytes C0 and C1 could only start overlong forms, so the range begins at C2.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
  for (std::size_t k = 1; k < n; ++k) {
    if (!cont(k)) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not characters.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t CountCharacters(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if (!IsContinuation(c)) ++n;
  return n;
}

// The characters of `text` that may be in a field, at most `room` of them.
std::string Cleaned(std::string_view text, std::size_t room) {
  std::string clean;
  for (std::size_t i = 0; i < text.size() && room > 0;) {
    char32_t cp = 0;
    const std::size_t n = Utf8At(text, i, cp);
    // Skipping a single byte lets decoding pick up again at the next valid character.
    if (n == 0) {
      ++i;
      continue;
    }
    // Dropped characters use up no room: "a", a line break and "b" with room for 2 give "ab".
    if (!IsControl(cp)) {
      clean.append(text.substr(i, n));
      --room;
    }
    i += n;
  }
  return clean;
}

}  // namespace

std::size_t InputField::Length() const { return CountCharacters(text_); }

void InputField::Awake() {
  // A label that was already assigned is kept.
  if (!textComponent) textComponent = Handle<Text>(gameObject().GetComponent<Text>());
  if (Text* label = textComponent.Get()) label->text = text_;
}

void InputField::OnDisable() { Blur(); }

void InputField::OnDestroy() { Blur(); }

InputField* InputField::Focused() {
  InputField* f = FocusSlot().Get();
  // A field that cannot take input now is reported as no focus, even if the slot still holds it.
  return f && f->isActiveAndEnabled() ? f : nullptr;
}

bool InputField::focused() const { return Focused() == this; }

bool InputField::Focus() {
  if (!interactable || !isActiveAndEnabled()) return false;
  FocusSlot() = Handle<InputField>(this);
  caret_ = text_.size();
  return true;
}

void InputField::Blur() {
  // Disabling a field that lacks the focus must not take it from another.
  if (FocusSlot().Get() == this) FocusSlot().Reset();
}

void InputField::SetText(std::string_view text) {
  std::string fresh = Cleaned(text, Room(0));
  caret_ = fresh.size();
  // Setting the same text moves the caret but does not call the listeners.
  if (fresh == text_) return;
  text_ = std::move(fresh);
  Changed();
}

void InputField::Type(std::string_view text) {
  // With a limit of 5 and "abc" in the field, typing "xyz" adds only "xy".
  const std::string clean = Cleaned(text, Room(Length()));
  if (clean.empty()) return;
  text_.insert(caret_, clean);
  caret_ += clean.size();
  Changed();
}

std::size_t InputField::Room(std::size_t used) const {
  if (characterLimit <= 0) return static_cast<std::size_t>(-1);
  const auto limit = static_cast<std::size_t>(characterLimit);
  // The text can be longer than a limit lowered later; the unsigned subtraction would then wrap to
  // a huge room.
  return used >= limit ? 0 : limit - used;
}

void InputField::Backspace() {
  if (caret_ == 0) return;
  // Steps back to the lead byte, so a two-byte character ending at caret 2 is erased from 0.
  std::size_t start = caret_ - 1;
  while (start > 0 && IsContinuation(text_[start])) --start;
  text_.erase(start, caret_ - start);
  caret_ = start;
  Changed();
}

void InputField::Delete() {
  if (caret_ >= text_.size()) return;
  std::size_t end = caret_ + 1;
  while (end < text_.size() && IsContinuation(text_[end])) ++end;
  text_.erase(caret_, end - caret_);
  Changed();
}

void InputField::MoveCaret(int characters) {
  for (; characters < 0 && caret_ > 0; ++characters) {
    // One byte back, then on to the start of that character; the loop below does the same to the
    // right.
    --caret_;
    while (caret_ > 0 && IsContinuation(text_[caret_])) --caret_;
  }
  for (; characters > 0 && caret_ < text_.size(); --characters) {
    ++caret_;
    while (caret_ < text_.size() && IsContinuation(text_[caret_])) ++caret_;
  }
}

void InputField::Changed() {
  if (Text* label = textComponent.Get()) label->text = text_;
  onValueChanged.Invoke(text_);
}

}  // namespace engine
