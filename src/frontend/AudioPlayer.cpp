#include "frontend/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <SDL.h>
#if BENDSHOT_HAVE_ALSA
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#endif

#include "frontend/SoundSynth.h"
#include "system/Log.h"

namespace frontend {
namespace {

#if BENDSHOT_HAVE_ALSA
// alsa-lib prints a dozen lines on standard error while SDL finds there is no sound card; they go
// to the log file instead, and one plain line says that sound is off.
void AlsaToLog(const char* file, int line, const char* function, int err, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string message = std::string("ALSA ") + (file ? file : "") + ":" + std::to_string(line) + " (" +
                        (function ? function : "") + ") " + text;
  if (err) message += std::string(": ") + snd_strerror(err);
  engine::Log::Info(message);
}
#endif

void KeepBackendMessagesInTheLog() {
#if BENDSHOT_HAVE_ALSA
  snd_lib_error_set_handler(&AlsaToLog);
#endif
}

}  // namespace

std::vector<float> AudioPlayer::Synthesise(std::string_view clip) { return sound::Synthesise(clip); }

AudioPlayer::AudioPlayer() {
  token_ =
      engine::AudioSource::Events().Add([this](const engine::AudioSource& s, bool started) { OnEvent(s, started); });
}

void AudioPlayer::Open() {
  tried_ = true;
  KeepBackendMessagesInTheLog();
  const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!initialised || Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
    engine::Log::Warning(std::string("frontend: no sound device (") + SDL_GetError() + "); sound is off");
    // Left initialised, SDL would keep the back end that failed for the next player.
    if (initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    open_ = true;
    Mix_AllocateChannels(24);
  }
  if (!open_) waiting_.clear();
}

AudioPlayer::~AudioPlayer() {
  engine::AudioSource::Events().Remove(token_);
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [key, clip] : clips_) Mix_FreeChunk(clip.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* AudioPlayer::ChunkFor(sound::Recipe recipe, std::string_view name) {
  // Every name of one recipe shares its samples ("sfx_Goal" and "goal" are one cheer); only a
  // blip, whose pitch comes from its name, is kept per name.
  ClipKey key{recipe, recipe == sound::Recipe::Blip ? std::string(name) : std::string()};
  if (auto it = clips_.find(key); it != clips_.end()) return it->second.chunk;
  Clip clip;
  for (float v : sound::Synthesise(recipe, name)) {
    const auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
    clip.samples.push_back(s);
    clip.samples.push_back(s);
  }
  Clip& stored = clips_.emplace(std::move(key), std::move(clip)).first->second;
  stored.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(stored.samples.data()),
                                   static_cast<Uint32>(stored.samples.size() * sizeof(std::int16_t)));
  return stored.chunk;
}

void AudioPlayer::Play(sound::Recipe recipe) {
  if (open_) Mix_PlayChannel(-1, ChunkFor(recipe, {}), 0);  // every channel busy: skipped
}

bool AudioPlayer::IsPlaying(sound::Recipe recipe) const {
  const auto it = clips_.find({recipe, std::string()});
  if (!open_ || it == clips_.end()) return false;
  for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel)
    if (Mix_Playing(channel) && Mix_GetChunk(channel) == it->second.chunk) return true;
  return false;
}

bool AudioPlayer::MakeNextClip() {
  if (!tried_) {
    Open();
    return open_;
  }
  if (!open_) return false;
  // What a source waits for (the music, from the first frame) comes before what none has asked for.
  std::optional<sound::Recipe> next;
  for (const auto& [source, waiting] : waiting_)
    if (!Made(waiting.recipe)) next = waiting.recipe;
  for (int r = 0; !next && r < static_cast<int>(sound::Recipe::Blip); ++r)
    if (!Made(static_cast<sound::Recipe>(r))) next = static_cast<sound::Recipe>(r);
  if (!next) return false;
  Mix_Chunk* chunk = ChunkFor(*next, {});
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->second.recipe != *next) {
      ++it;
      continue;
    }
    Start(it->first, chunk, it->second.loop, it->second.volume);
    it = waiting_.erase(it);
  }
  return true;
}

void AudioPlayer::Start(const engine::AudioSource* source, Mix_Chunk* chunk, bool loop, int volume) {
  if (!chunk) return;
  const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0) return;  // every channel busy: this one is skipped
  Mix_Volume(channel, volume);
  playing_[source] = {channel, chunk};
}

void AudioPlayer::OnEvent(const engine::AudioSource& source, bool started) {
  if (tried_ && !open_) return;
  waiting_.erase(&source);
  if (auto it = playing_.find(&source); it != playing_.end()) {
    if (Mix_Playing(it->second.channel) && Mix_GetChunk(it->second.channel) == it->second.chunk)
      Mix_HaltChannel(it->second.channel);
    playing_.erase(it);
  }
  if (!started || source.clip.empty()) return;
  const sound::Recipe recipe = sound::RecipeFor(source.clip);
  const int volume = source.mute ? 0 : static_cast<int>(std::lround(source.volume() * MIX_MAX_VOLUME));
  // A blip is short and made for its name alone (one before the device is open is not heard); a
  // clip of the start-up's is not made out of turn.
  if (!open_ && recipe == sound::Recipe::Blip) return;
  if (!open_ || (recipe != sound::Recipe::Blip && !Made(recipe))) {
    waiting_[&source] = {recipe, source.loop, volume};
    return;
  }
  Start(&source, ChunkFor(recipe, source.clip), source.loop, volume);
}

}  // namespace frontend
