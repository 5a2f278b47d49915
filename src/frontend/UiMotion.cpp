/*
 * Keeps timers for pressed buttons, panels and counting labels, and turns them into the press,
 * fade, drop and text to draw. BeginFrame advances the timers, then Press, Appear and Shown create
 * entries or stamp them with the current frame number, and EndFrame erases those without that
 * stamp. A frame must make its calls in that order. Entries are found by object address, and the
 * stored address is only compared, not followed.
 */
#include "frontend/UiMotion.h"

#include <algorithm>
#include <charconv>

#include "frontend/Easing.h"
#include "engine/Panel.h"

namespace frontend {
namespace {

// The pointer goes stale when the vector grows or is pruned, which is why callers take the address
// of back() after adding an entry.
template <typename T>
T* Find(std::vector<T>& list, const void* key) {
  for (T& e : list)
    if (e.key == key) return &e;
  return nullptr;
}

template <typename T>
void Forget(std::vector<T>& list, std::int64_t frame) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](const T& e) { return e.seen != frame; }), list.end());
}

}  // namespace

// "Coins: 120!" gives value 120, at 7 and length 3. A minus sign is not part of the figure, and
// digits too large for 64 bits return false although `at` is already set.
bool FindFigure(std::string_view text, std::int64_t& value, std::size_t& at, std::size_t& length) {
  at = text.find_first_of("0123456789");
  if (at == std::string_view::npos) return false;
  const auto r = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (r.ec != std::errc()) return false;
  length = static_cast<std::size_t>(r.ptr - (text.data() + at));
  return true;
}

void UiMotion::BeginFrame(float seconds, std::string_view scene) {
  ++frame_;
  // Never negative, so the ages below cannot run backwards.
  seconds_ = std::max(0.0f, seconds);
  sceneAge_ += seconds_;
  if (!started_ || scene != scene_) {
    started_ = true;
    scene_ = scene;
    sceneAge_ = 0;
    sceneFrame_ = frame_;
    // Panels asked for in this frame get new entries, and PanelShown compares frame_ with
    // sceneFrame_ to start those fully in.
    panels_.clear();
  }
  for (Pressed& p : pressed_)
    if (p.sinceRelease >= 0) p.sinceRelease += seconds_;
  for (Panel& p : panels_) p.age += seconds_;
  for (Counter& c : counters_) {
    c.value.Advance(seconds_);
    c.age += seconds_;
  }
}

void UiMotion::EndFrame() {
  // A button let go keeps its entry until it has eased back, drawn or not.
  for (Pressed& p : pressed_)
    if (p.sinceRelease >= 0 && p.sinceRelease < theme_.pressEaseSeconds) p.seen = frame_;
  Forget(pressed_, frame_);
  Forget(panels_, frame_);
  Forget(counters_, frame_);
}

// An entry is made only by a press. sinceRelease is -1 while held; the first call with `down`
// false sets it to 0, and from then on BeginFrame adds the time that eases the button back.
float UiMotion::Press(const engine::Button& button, bool down, engine::Vector2 centre) {
  Pressed* p = Find(pressed_, &button);
  if (!p) {
    if (!down) return 0;
    pressed_.push_back({&button, -1, centre, frame_});
    p = &pressed_.back();
  }
  p->seen = frame_;
  p->centre = centre;
  if (down)
    p->sinceRelease = -1;
  else if (p->sinceRelease < 0)
    p->sinceRelease = 0;
  return PressOf(&button, nullptr);
}

float UiMotion::PressOf(const engine::Button* button, engine::Vector2* centre) const {
  for (const Pressed& p : pressed_)
    if (p.key == button) {
      if (centre) *centre = p.centre;
      return p.sinceRelease < 0 ? 1.0f : 1.0f - EasedProgress(p.sinceRelease, theme_.pressEaseSeconds);
    }
  return 0;
}

float UiMotion::PanelShown(const engine::GameObject& panel) {
  Panel* p = Find(panels_, &panel);
  if (!p) {
    // What the scene starts with comes in with the scene's own fade.
    panels_.push_back({&panel, frame_ == sceneFrame_ ? theme_.transitionSeconds : 0.0f, frame_});
    p = &panels_.back();
  }
  p->seen = frame_;
  return EasedProgress(p->age, theme_.transitionSeconds);
}

UiMotion::Appearance UiMotion::Appear(const engine::GameObject& widget) {
  Appearance a;
  bool self = true;
  // Nested panels multiply their alphas and add their drops: a widget inside two panels that are
  // both half in gets alpha 0.25 and a drop of one whole slideDistance.
  for (const engine::Transform* t = &widget.transform(); t; t = t->parent(), self = false) {
    const engine::GameObject& o = t->gameObject();
    if (!o.GetComponent<engine::Panel>()) continue;
    const float k = PanelShown(o);
    a.alpha *= k;
    // The panel's own face (often a dimming backdrop over the screen) only fades; what it holds rises.
    if (!self) a.drop += (1 - k) * theme_.slideDistance;
  }
  return a;
}

bool UiMotion::SettledIn(const engine::GameObject& widget, std::string_view scene) const {
  if (!started_ || scene != scene_) return false;  // a new scene brings its panels in anew
  for (const engine::Transform* t = &widget.transform(); t; t = t->parent()) {
    const engine::GameObject& o = t->gameObject();
    if (!o.GetComponent<engine::Panel>()) continue;
    const auto p = std::find_if(panels_.begin(), panels_.end(), [&](const Panel& e) { return e.key == &o; });
    // Asked between frames, when frame_ is still the last frame's number: a panel without that
    // stamp was not drawn then and would fade in again.
    if (p == panels_.end() || p->seen != frame_ || p->age < theme_.transitionSeconds) return false;
  }
  return true;
}

float UiMotion::SceneCover() const { return 1 - EasedProgress(sceneAge_, theme_.transitionSeconds); }

// The result refers either to the label's own text or to its counter's string. The latter can move
// when another label adds a counter and is gone once EndFrame drops the entry, so use it before
// the next call.
const std::string& UiMotion::Shown(const engine::Text& label, std::string_view name) {
  if (!theme_.CountsUp(name)) return label.text;
  std::int64_t value = 0;
  std::size_t at = 0, length = 0;
  if (!FindFigure(label.text, value, at, length)) return label.text;
  Counter* c = Find(counters_, &label);
  if (!c) {
    counters_.push_back({&label, CountUp(value), 0, {}, frame_});
    c = &counters_.back();
  }
  c->seen = frame_;
  // A label still coming in is being filled by its screen (a "0" then the balance): no count.
  if (c->age < theme_.transitionSeconds)
    c->value = CountUp(value);
  else
    c->value.SetTarget(value, theme_.countUpSeconds);
  if (!c->value.counting()) return label.text;
  // A 64-bit integer takes at most 20 characters with its sign, so the conversion always fits and
  // needs no error check.
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, c->value.shown());
  c->shown.assign(label.text, 0, at);  // the string keeps its room from frame to frame
  c->shown.append(digits, r.ptr);
  c->shown.append(label.text, at + length, std::string::npos);
  return c->shown;
}

// A button held down does not count as moving, since its look is steady until it is let go.
bool UiMotion::Moving() const {
  if (SceneCover() > 0) return true;
  for (const Pressed& p : pressed_)
    if (p.sinceRelease >= 0 && p.sinceRelease < theme_.pressEaseSeconds) return true;
  for (const Panel& p : panels_)
    if (p.age < theme_.transitionSeconds) return true;
  for (const Counter& c : counters_)
    if (c.value.counting()) return true;
  return false;
}

}  // namespace frontend
