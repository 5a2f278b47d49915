/*
 * Models playback with a start time and a length instead of a device. Play records both and tells
 * the listeners, isPlaying compares them with the unscaled clock on demand, and Stop reports only
 * what that comparison still calls playing. Clip lengths and listeners are static, shared by all
 * sources.
 */
#include "engine/AudioSource.h"

#include <cmath>
#include <functional>
#include <map>

#include "engine/GameObject.h"
#include "system/Log.h"
#include "engine/World.h"

namespace engine {
namespace {

std::map<std::string, float, std::less<>>& ClipLengths() {
  static std::map<std::string, float, std::less<>> lengths;
  return lengths;
}

}  // namespace

void AudioSource::SetClipLength(std::string_view name, float seconds) {
  if (!std::isfinite(seconds) || seconds < 0) {
    Log::Warning("Audio clip \"" + std::string(name) + "\": length " + std::to_string(seconds) +
                 " is not a duration, ignored");
    return;
  }
  auto& lengths = ClipLengths();
  if (auto it = lengths.find(name); it != lengths.end())
    it->second = seconds;
  else
    lengths.emplace(std::string(name), seconds);
}

float AudioSource::ClipLength(std::string_view name) {
  const auto& lengths = ClipLengths();
  const auto it = lengths.find(name);
  return it == lengths.end() ? kUnknownClipLength : it->second;
}

CallbackList<const AudioSource&, bool>& AudioSource::Events() {
  static CallbackList<const AudioSource&, bool> events;
  return events;
}

void AudioSource::SetVolume(float value) { volume_ = std::isnan(value) ? 0.0f : math::Clamp01(value); }

double AudioSource::Now() const { return world().time().unscaledTime; }

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource on \"" + gameObject().name() + "\": cannot play while disabled or inactive");
    return;
  }
  if (clip.empty()) return;
  playing_ = true;
  startedAt_ = Now();
  // Copied at the start, so registering another length later does not move the end of this
  // playback.
  length_ = ClipLength(clip);
  Events().Invoke(*this, true);
}

void AudioSource::Stop() {
  // Asked before the flag is cleared: a clip that ran out leaves playing_ true, yet its stop is
  // not reported.
  const bool wasPlaying = isPlaying();
  playing_ = false;
  if (wasPlaying) Events().Invoke(*this, false);
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  // An unregistered clip started at 10 s still plays at 10.9 s and has ended at 11 s.
  return loop || Now() - startedAt_ < length_;
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
