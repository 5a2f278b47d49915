/*
 * Null-tolerant shortcuts for toggling objects, reporting level events and playing sounds: each
 * tests its handle or singleton first, so callers need no checks of their own.
 */
#pragma once
// What the level flow (GameManger.cpp) and the offers after it (GameMangerOffers.cpp) share.

#include <string_view>

#include "core/MetaData.h"
#include "engine/Button.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "level/SoundManger.h"
#include "services/VandrelAnalyticsHelper.h"

namespace game_manger {

using Keys = MetaData::Strings::Keys;
using SoundsEnum = MetaData::Enumrations::SoundsEnum;

inline void Show(const engine::Handle<engine::GameObject>& object, bool visible) {
  if (object) object->SetActive(visible);
}

// Switches the button's whole game object, not just the button component.
inline void ShowButton(const engine::Handle<engine::Button>& button, bool visible) {
  if (button) button->gameObject().SetActive(visible);
}

// The level goes into the event's name; the value is always "1".
inline void Report(std::string_view prefix, int level) {
  if (VandrelAnalyticsHelper::instance)
    VandrelAnalyticsHelper::instance->ReportEvent(MetaData::LevelEventName(prefix, level), "1");
}

// Without a sound manager the sound is dropped, not queued.
inline void Play(SoundsEnum sound) {
  if (SoundManger::instance) SoundManger::instance->PlaySound(sound);
}

}  // namespace game_manger
