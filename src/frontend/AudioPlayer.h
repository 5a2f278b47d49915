#pragma once
// Plays the engine's audio sources through SDL_mixer. Every clip is synthesised at start (no
// sound files): kick, bounce, goal, coin, click, lose, and a looping music track; a clip name
// nobody knows gets a short blip of its own pitch. Without an audio device the game runs in
// silence after one log line.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <SDL_mixer.h>

#include "engine/AudioSource.h"
#include "system/CallbackList.h"

namespace frontend {

class AudioPlayer {
 public:
  static constexpr int kRate = 44100;

  AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;
  ~AudioPlayer();

  bool hasDevice() const { return open_; }
  // Mono samples of a clip, -1..1; the recipe is picked from words in the name.
  static std::vector<float> Synthesise(std::string_view clip);

 private:
  struct Clip {
    std::vector<std::int16_t> samples;  // interleaved stereo
    Mix_Chunk* chunk = nullptr;
  };
  struct Playing {
    int channel;
    Mix_Chunk* chunk;
  };
  Mix_Chunk* ChunkFor(const std::string& clip);
  void OnEvent(const engine::AudioSource& source, bool started);

  bool open_ = false;
  engine::CallbackToken token_;
  std::map<std::string, Clip, std::less<>> clips_;
  std::map<const engine::AudioSource*, Playing> playing_;
};

}  // namespace frontend
