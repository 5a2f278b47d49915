/*
 * Turns SDL events into queued engine input, UI presses and text editing. Handle sorts the events:
 * pointer events pass through ToPixels into Down, Move and Up, while key presses are offered to
 * EditKey before the game sees them. down_ marks a touch in progress, and Move and Up do nothing
 * without it. pressed_ carries the button hit in Down over to Up, which decides whether it was a
 * click. SetSizes must have run with the current sizes for positions to come out right.
 */
#include "frontend/InputBridge.h"

#include <algorithm>
#include <cctype>

#include "engine/GameObject.h"

namespace frontend {

void InputBridge::SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  // At least 1, since ToPixels divides by the window size and a size of 0 would make it divide by
  // zero.
  windowWidth_ = std::max(1, windowWidth);
  windowHeight_ = std::max(1, windowHeight);
  pixelWidth_ = std::max(1, pixelWidth);
  pixelHeight_ = std::max(1, pixelHeight);
}

engine::Vector2 InputBridge::ToPixels(float x, float y) const {
  const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_);
  const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_);
  // With a 400x300 window and an 800x600 drawable, (100, 50) becomes (200, 600 - 100) = (200,
  // 500).
  return {x * sx, static_cast<float>(pixelHeight_) - y * sy};  // SDL counts y down; the game up
}

std::string InputBridge::KeyName(SDL_Keycode key) {
  if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) return "back";
  std::string name = SDL_GetKeyName(key);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes of a non-ASCII key name can be where char is signed.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

void InputBridge::Tell(PlayerAction::Kind kind, engine::Vector2 p, std::string name) const {
  if (listener_) listener_(PlayerAction{kind, p, std::move(name)});
}

void InputBridge::Down(engine::Vector2 p, engine::World& world, const UiLayout& layout) {
  down_ = true;
  // The touch is queued whether or not it lands on a field or button; the UI work below comes on
  // top of it.
  world.input().QueueTouchDown(p);
  if (engine::InputField* field = layout.HitTestField(p))
    field->Focus();
  else if (engine::InputField* focused = engine::InputField::Focused())
    focused->Blur();
  Tell(PlayerAction::Kind::TouchDown, p);
  if (engine::Button* b = layout.HitTest(p); b && b->interactable && b->isActiveAndEnabled()) {
    b->pressed = true;
    pressed_ = engine::Handle<engine::Component>(b);
  }
}

void InputBridge::Move(engine::Vector2 p, engine::World& world) {
  if (!down_) return;
  world.input().QueueTouchMove(p);
  Tell(PlayerAction::Kind::TouchMove, p);
}

void InputBridge::Up(engine::Vector2 p, engine::World& world, const UiLayout& layout) {
  if (!down_) return;
  down_ = false;
  // QueueTouchUp takes no position, so the final one goes in first as a move.
  world.input().QueueTouchMove(p);
  world.input().QueueTouchUp();
  Tell(PlayerAction::Kind::TouchMove, p);
  Tell(PlayerAction::Kind::TouchUp);
  // Down stores nothing but Button pointers in pressed_, which makes this downcast valid; null
  // means there is no button to release.
  auto* held = static_cast<engine::Button*>(pressed_.Get());
  pressed_.Reset();
  if (!held) return;
  // Cleared before the hit test, so the button stops looking pressed even when the finger has slid
  // off it.
  held->pressed = false;
  // Sliding off a button before letting go cancels the click, as on a phone.
  if (layout.HitTest(p) == held && held->Press()) Tell(PlayerAction::Kind::Press, p, held->gameObject().name());
}

bool InputBridge::EditKey(const SDL_KeyboardEvent& key) {
  engine::InputField* field = engine::InputField::Focused();
  if (!field) return false;
  const SDL_Keycode k = key.keysym.sym;
  const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0, shift = (key.keysym.mod & KMOD_SHIFT) != 0;
  if ((ctrl && k == SDLK_v) || (shift && k == SDLK_INSERT)) {
    // SDL hands over ownership of the clipboard text, hence SDL_free once the field has pasted it.
    if (char* clip = SDL_GetClipboardText()) {
      field->Paste(clip);
      SDL_free(clip);
    }
    return true;
  }
  switch (k) {
    case SDLK_BACKSPACE:
      field->Backspace();
      return true;
    case SDLK_DELETE:
      field->Delete();
      return true;
    case SDLK_LEFT:
      field->MoveCaret(-1);
      return true;
    case SDLK_RIGHT:
      field->MoveCaret(1);
      return true;
    case SDLK_HOME:
      field->Home();
      return true;
    case SDLK_END:
      field->End();
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      field->Blur();
      return true;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
    case SDLK_F11:
      return false;  // still the game's back key and the full-screen switch
    default:
      // Claiming the key keeps typed letters from also acting as game keys.
      return true;  // the characters arrive as text input
  }
}

void InputBridge::Handle(const SDL_Event& e, engine::World& world, const UiLayout& layout) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID; taking those too would
      // handle one tap twice.
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        Down(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), world, layout);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        Move(ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), world);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        Up(ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), world, layout);
      break;
    case SDL_FINGERDOWN:
      // Further fingers are ignored until the first one lifts, and so is a finger that lands while
      // the mouse button is held.
      if (!fingerActive_ && !down_) {
        fingerActive_ = true;
        finger_ = e.tfinger.fingerId;
        // Finger positions are fractions of the window: 0.5 across a 400 wide window is 200, which
        // ToPixels then scales like a mouse position.
        Down(ToPixels(e.tfinger.x * static_cast<float>(windowWidth_), e.tfinger.y * static_cast<float>(windowHeight_)),
             world, layout);
      }
      break;
    case SDL_FINGERMOTION:
      if (fingerActive_ && e.tfinger.fingerId == finger_)
        Move(ToPixels(e.tfinger.x * static_cast<float>(windowWidth_), e.tfinger.y * static_cast<float>(windowHeight_)),
             world);
      break;
    case SDL_FINGERUP:
      if (fingerActive_ && e.tfinger.fingerId == finger_) {
        fingerActive_ = false;
        Up(ToPixels(e.tfinger.x * static_cast<float>(windowWidth_), e.tfinger.y * static_cast<float>(windowHeight_)),
           world, layout);
      }
      break;
    case SDL_TEXTINPUT:
      if (engine::InputField* field = engine::InputField::Focused()) field->Type(e.text.text);
      break;
    case SDL_KEYDOWN:
      if (EditKey(e.key)) break;
      // Auto-repeat is dropped for the game alone; EditKey has already seen it, so holding
      // backspace goes on deleting.
      if (!e.key.repeat && e.key.keysym.sym != SDLK_F11) {
        world.input().QueueKeyDown(KeyName(e.key.keysym.sym));
        Tell(PlayerAction::Kind::KeyDown, {}, KeyName(e.key.keysym.sym));
      }
      break;
    case SDL_KEYUP:
      // Escape and the back key still pass because EditKey lets their presses through to the game.
      if (engine::InputField::Focused() && e.key.keysym.sym != SDLK_ESCAPE && e.key.keysym.sym != SDLK_AC_BACK) break;
      if (e.key.keysym.sym != SDLK_F11) {
        world.input().QueueKeyUp(KeyName(e.key.keysym.sym));
        Tell(PlayerAction::Kind::KeyUp, {}, KeyName(e.key.keysym.sym));
      }
      break;
    default:
      break;
  }
}

}  // namespace frontend
