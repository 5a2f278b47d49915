#pragma once
// Animation parameters for the frontend's state machines: triggers, booleans, floats and
// integers by name. A name is looked up in a short flat list (an animator has a handful of
// parameters), so setting one every frame allocates nothing once it exists.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Component.h"

namespace engine {

class Animator : public Component {
 public:
  std::string controller;  // name of the state machine the frontend runs

  // A trigger stays set until the frontend consumes it or the game resets it; setting it again
  // before then does not queue a second one.
  void SetTrigger(std::string_view name) { Set(triggers_, name, true); }
  void ResetTrigger(std::string_view name) { Set(triggers_, name, false); }
  bool IsTriggerSet(std::string_view name) const { return Get(triggers_, name); }
  // True once per set trigger, which it clears.
  bool ConsumeTrigger(std::string_view name);

  void SetBool(std::string_view name, bool value) { Set(bools_, name, value); }
  bool GetBool(std::string_view name) const { return Get(bools_, name); }
  void SetFloat(std::string_view name, float value) { Set(floats_, name, value); }
  float GetFloat(std::string_view name) const { return Get(floats_, name); }
  void SetInteger(std::string_view name, int value) { Set(ints_, name, value); }
  int GetInteger(std::string_view name) const { return Get(ints_, name); }

 private:
  template <class T>
  using Params = std::vector<std::pair<std::string, T>>;

  template <class T>
  static T* Find(Params<T>& params, std::string_view name) {
    for (auto& [key, value] : params)
      if (key == name) return &value;
    return nullptr;
  }
  template <class T>
  static void Set(Params<T>& params, std::string_view name, T value) {
    if (T* slot = Find(params, name))
      *slot = value;
    else
      params.emplace_back(std::string(name), value);
  }
  // A parameter never set reads as false / 0.
  template <class T>
  static T Get(const Params<T>& params, std::string_view name) {
    for (const auto& [key, value] : params)
      if (key == name) return value;
    return T{};
  }

  Params<bool> triggers_;
  Params<bool> bools_;
  Params<float> floats_;
  Params<int> ints_;
};

}  // namespace engine
