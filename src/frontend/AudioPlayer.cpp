#include "frontend/AudioPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <SDL.h>
#if BENDSHOT_HAVE_ALSA
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#endif

#include "system/Log.h"

namespace frontend {
namespace {

constexpr float kTau = 6.2831853f;

bool Has(std::string_view name, std::string_view word) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(word) != std::string::npos;
}

float Midi(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12); }

// Adds a plucked tone: a sine with a touch of its octave, fast attack, exponential decay.
void Tone(std::vector<float>& out, float at, float seconds, float hz, float gain, float decay = 6) {
  const auto start = static_cast<std::size_t>(at * AudioPlayer::kRate);
  const auto n = static_cast<std::size_t>(seconds * AudioPlayer::kRate);
  if (out.size() < start + n) out.resize(start + n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / AudioPlayer::kRate;
    const float env = std::min(1.0f, t * 200) * std::exp(-decay * t);
    out[start + i] += gain * env * (std::sin(kTau * hz * t) + 0.3f * std::sin(kTau * 2 * hz * t));
  }
}

void Noise(std::vector<float>& out, float at, float seconds, float gain, float decay, std::uint32_t seed) {
  const auto start = static_cast<std::size_t>(at * AudioPlayer::kRate);
  const auto n = static_cast<std::size_t>(seconds * AudioPlayer::kRate);
  if (out.size() < start + n) out.resize(start + n, 0);
  float low = 0;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float white = static_cast<float>(seed >> 8) / 8388608.0f - 1;
    low += 0.25f * (white - low);  // soften the hiss into a thump
    const float t = static_cast<float>(i) / AudioPlayer::kRate;
    out[start + i] += gain * low * std::exp(-decay * t);
  }
}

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

std::vector<float> AudioPlayer::Synthesise(std::string_view clip) {
  std::vector<float> s;
  if (Has(clip, "music") || Has(clip, "bgm") || Has(clip, "theme")) {
    // Eight bars of a light major loop: bass on the beat, arpeggio above.
    const float beat = 60.0f / 112;
    const float chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {65, 69, 72}, {67, 71, 74}};
    for (int bar = 0; bar < 8; ++bar) {
      const auto& c = chords[bar % 4];
      for (int b = 0; b < 4; ++b) {
        const float at = (static_cast<float>(bar * 4 + b)) * beat;
        Tone(s, at, beat, Midi(c[0] - 24), 0.22f, 4);
        Tone(s, at, beat * 0.5f, Midi(c[b % 3] + (b == 3 ? 12 : 0)), 0.12f, 7);
        Tone(s, at + beat * 0.5f, beat * 0.5f, Midi(c[(b + 1) % 3]), 0.09f, 8);
      }
    }
    s.resize(static_cast<std::size_t>(32 * beat * kRate));
  } else if (Has(clip, "kick") || Has(clip, "shot") || Has(clip, "shoot")) {
    Noise(s, 0, 0.18f, 0.9f, 30, 7);
    Tone(s, 0, 0.18f, 110, 0.5f, 25);
  } else if (Has(clip, "bounce") || Has(clip, "hit") || Has(clip, "wall") || Has(clip, "post")) {
    Tone(s, 0, 0.15f, 330, 0.35f, 30);
    Noise(s, 0, 0.08f, 0.4f, 50, 11);
  } else if (Has(clip, "goal") || Has(clip, "win") || Has(clip, "cheer")) {
    const float notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) Tone(s, 0.09f * static_cast<float>(i), 0.6f, Midi(notes[i]), 0.3f, 4);
    Noise(s, 0, 0.9f, 0.12f, 3, 3);
  } else if (Has(clip, "coin") || Has(clip, "reward") || Has(clip, "collect")) {
    Tone(s, 0, 0.1f, Midi(83), 0.35f, 12);
    Tone(s, 0.07f, 0.35f, Midi(88), 0.35f, 8);
  } else if (Has(clip, "click") || Has(clip, "button") || Has(clip, "tap")) {
    Tone(s, 0, 0.06f, 1200, 0.3f, 60);
  } else if (Has(clip, "lose") || Has(clip, "fail") || Has(clip, "miss")) {
    const float notes[] = {67, 63, 60};
    for (int i = 0; i < 3; ++i) Tone(s, 0.18f * static_cast<float>(i), 0.5f, Midi(notes[i]), 0.3f, 5);
  } else {
    std::uint32_t h = 2166136261u;
    for (char c : clip) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    Tone(s, 0, 0.2f, Midi(60 + static_cast<float>(h % 24)), 0.3f, 15);
  }
  float peak = 0.01f;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  const float norm = 0.8f / peak;  // every clip at the same loudness
  for (float& v : s) v *= norm;
  return s;
}

AudioPlayer::AudioPlayer() {
  KeepBackendMessagesInTheLog();
  const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!initialised || Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
    engine::Log::Warning(std::string("frontend: no sound device (") + SDL_GetError() + "); sound is off");
    // Left initialised, SDL would keep the back end that failed for the next player.
    if (initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    open_ = true;
    Mix_AllocateChannels(24);
    for (const char* name : {"kick", "bounce", "goal", "coin", "click", "lose", "music"}) ChunkFor(name);
  }
  token_ =
      engine::AudioSource::Events().Add([this](const engine::AudioSource& s, bool started) { OnEvent(s, started); });
}

AudioPlayer::~AudioPlayer() {
  engine::AudioSource::Events().Remove(token_);
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [name, clip] : clips_) Mix_FreeChunk(clip.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* AudioPlayer::ChunkFor(const std::string& name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second.chunk;
  Clip clip;
  for (float v : Synthesise(name)) {
    const auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
    clip.samples.push_back(s);
    clip.samples.push_back(s);
  }
  Clip& stored = clips_.emplace(name, std::move(clip)).first->second;
  stored.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(stored.samples.data()),
                                   static_cast<Uint32>(stored.samples.size() * sizeof(std::int16_t)));
  return stored.chunk;
}

void AudioPlayer::OnEvent(const engine::AudioSource& source, bool started) {
  if (!open_) return;
  if (auto it = playing_.find(&source); it != playing_.end()) {
    if (Mix_Playing(it->second.channel) && Mix_GetChunk(it->second.channel) == it->second.chunk)
      Mix_HaltChannel(it->second.channel);
    playing_.erase(it);
  }
  if (!started || source.clip.empty()) return;
  Mix_Chunk* chunk = ChunkFor(source.clip);
  if (!chunk) return;
  const int channel = Mix_PlayChannel(-1, chunk, source.loop ? -1 : 0);
  if (channel < 0) return;  // every channel busy: this one is skipped
  Mix_Volume(channel, source.mute ? 0 : static_cast<int>(std::lround(source.volume() * MIX_MAX_VOLUME)));
  playing_[&source] = {channel, chunk};
}

}  // namespace frontend
