#include "frontend/SoundSynth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace frontend::sound {
namespace {

constexpr double kTau = 6.283185307179586;
constexpr float kPeak = 0.8f;  // every clip peaks here, so none is louder than another

float Midi(float note) { return 440.0f * std::pow(2.0f, (note - 69) / 12); }

std::size_t Samples(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

// Where a recipe writes. A loop wraps what runs past its end round to its start, so a chord
// still ringing at the last bar line carries on into the first bar and the seam does not click.
class Track {
 public:
  explicit Track(std::size_t loopLength = 0) : loop_(loopLength), samples_(loopLength, 0.0f) {}
  void Reserve(std::size_t end) {
    if (!loop_ && samples_.size() < end) samples_.resize(end, 0.0f);
  }
  void Add(std::size_t i, float v) { samples_[loop_ ? i % loop_ : i] += v; }
  bool loops() const { return loop_ != 0; }
  std::vector<float>& samples() { return samples_; }

 private:
  std::size_t loop_;
  std::vector<float> samples_;
};

// Fades a voice in over `attack` samples and out over its last `release`, so no voice starts or
// stops with a step (a step is heard as a click).
double Edges(std::size_t i, std::size_t n, std::size_t attack, std::size_t release) {
  double e = i < attack ? static_cast<double>(i) / static_cast<double>(attack) : 1.0;
  if (i + release > n) e *= static_cast<double>(n - i) / static_cast<double>(release);
  return e;
}

struct Partial {
  float ratio;  // to the note's pitch
  float gain;
  float decay;  // per second: the partial falls to 1/e in 1/decay seconds
};

struct Shape {
  float attack = 0.005f;  // seconds
  float release = 0.02f;  // seconds
  float glide = 0;        // semitones the pitch moves over the note
};

// A pitched voice: a sum of decaying partials. The oscillators turn a phasor rather than call
// sin per sample, which keeps the music's loop quick to make at start-up.
void Note(Track& out, double at, double seconds, float hz, float gain, std::initializer_list<Partial> partials,
          Shape shape = {}) {
  const std::size_t start = Samples(at), n = Samples(seconds);
  out.Reserve(start + n);
  const std::size_t attack = std::max<std::size_t>(1, Samples(shape.attack));
  const std::size_t release = std::clamp<std::size_t>(Samples(shape.release), 1, std::max<std::size_t>(n, 1));
  for (const Partial& p : partials) {
    const double f = static_cast<double>(hz) * p.ratio;
    if (f >= kRate * 0.45) continue;  // past what the rate carries: it would fold back as a whine
    std::complex<double> z(1, 0);
    std::complex<double> step = std::polar(1.0, kTau * f / kRate);
    const double fall = std::exp(-static_cast<double>(p.decay) / kRate);
    double level = static_cast<double>(p.gain) * gain;
    for (std::size_t i = 0; i < n; ++i) {
      if (shape.glide != 0) {
        const double bend = std::pow(2.0, shape.glide * static_cast<double>(i) / static_cast<double>(n) / 12);
        step = std::polar(1.0, kTau * f * bend / kRate);
      }
      out.Add(start + i, static_cast<float>(level * Edges(i, n, attack, release) * z.imag()));
      z *= step;
      level *= fall;
    }
  }
}

class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 8388608.0f - 1;
  }

 private:
  std::uint32_t state_;
};

// A two-pole filter with the usual low-, high- and band-pass tunings.
class Filter {
 public:
  enum class Kind { Low, High, Band };
  Filter(Kind kind, float hz, float q) {
    const double w = kTau * hz / kRate, cs = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    switch (kind) {
      case Kind::Low:
        b0_ = b2_ = (1 - cs) / 2 / a0, b1_ = (1 - cs) / a0;
        break;
      case Kind::High:
        b0_ = b2_ = (1 + cs) / 2 / a0, b1_ = -(1 + cs) / a0;
        break;
      case Kind::Band:
        b0_ = alpha / a0, b1_ = 0, b2_ = -alpha / a0;
        break;
    }
    a1_ = -2 * cs / a0;
    a2_ = (1 - alpha) / a0;
  }
  float Run(float x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return static_cast<float>(y);
  }

 private:
  double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Filtered noise with a sharp start and an exponential fall: a tick, a slap, a snare, a hat.
void Burst(Track& out, double at, double seconds, float gain, float decay, Filter filter, Noise& noise) {
  const std::size_t start = Samples(at), n = Samples(seconds);
  out.Reserve(start + n);
  const std::size_t attack = Samples(0.0004), release = std::max<std::size_t>(1, std::min(n, Samples(0.004)));
  const double fall = std::exp(-static_cast<double>(decay) / kRate);
  double level = gain;
  for (std::size_t i = 0; i < n; ++i) {
    out.Add(start + i, static_cast<float>(level * Edges(i, n, attack, release) * filter.Run(noise.Next())));
    level *= fall;
  }
}

// A sine whose pitch falls from `fromHz` towards `toHz` at `drop` per second: the body of a
// kick, of a drum or of a foot meeting a ball.
void Thump(Track& out, double at, double seconds, float fromHz, float toHz, float gain, float decay, float drop) {
  const std::size_t start = Samples(at), n = Samples(seconds);
  out.Reserve(start + n);
  const std::size_t release = std::max<std::size_t>(1, std::min(n, Samples(0.01)));
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = toHz + (fromHz - toHz) * std::exp(-drop * t);
    out.Add(start + i, static_cast<float>(gain * std::exp(-decay * t) * Edges(i, n, 1, release) * std::sin(phase)));
    phase += kTau * hz / kRate;
  }
}

// A stand full of people: noise through the formants of an open "ah", fluttering as many
// voices do, swelling in over a third of a second and dying away.
void Crowd(Track& out, double seconds, float gain, Noise& noise) {
  struct Band {
    Filter filter;
    float gain;
  };
  Band bands[] = {{{Filter::Kind::Band, 380, 1.2f}, 0.9f},
                  {{Filter::Kind::Band, 760, 1.4f}, 1.0f},
                  {{Filter::Kind::Band, 1250, 1.6f}, 0.75f},
                  {{Filter::Kind::Band, 2500, 2.0f}, 0.45f}};
  const std::size_t n = Samples(seconds);
  out.Reserve(n);
  constexpr double rise = 0.35, hold = 0.7;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double swell;
    if (t < rise) {
      const double x = t / rise;
      swell = x * x * (3 - 2 * x);
    } else if (t < hold) {
      swell = 1;
    } else {
      const double x = 1 - (t - hold) / (seconds - hold);
      swell = x * x;
    }
    const double flutter =
        1 + 0.25 * std::sin(kTau * 3.1 * t) * std::sin(kTau * 0.7 * t + 1) + 0.15 * std::sin(kTau * 5.3 * t + 2);
    const float white = noise.Next();
    float v = 0;
    for (Band& b : bands) v += b.gain * b.filter.Run(white);
    out.Add(i, static_cast<float>(gain * swell * flutter * v));
  }
}

void Click(Track& out) {
  Noise noise(5);
  Burst(out, 0, 0.035, 1.0f, 900, {Filter::Kind::Band, 3200, 1.0f}, noise);
  Note(out, 0, 0.035, 2400, 0.5f, {{1, 1, 300}}, {0.0003f, 0.004f});
  Note(out, 0, 0.035, 620, 0.18f, {{1, 1, 140}}, {0.0003f, 0.004f});
}

void Kick(Track& out) {
  Noise noise(7);
  Thump(out, 0, 0.24, 230, 80, 0.9f, 16, 35);
  Burst(out, 0, 0.12, 0.7f, 70, {Filter::Kind::Low, 2500, 0.7f}, noise);
  Burst(out, 0, 0.02, 0.3f, 400, {Filter::Kind::Band, 4500, 1.5f}, noise);
}

void Bounce(Track& out) {
  Noise noise(11);
  Note(out, 0, 0.2, 260, 0.6f, {{1, 1, 30}, {2.32f, 0.5f, 45}, {4.1f, 0.25f, 70}}, {0.0008f, 0.02f});
  Burst(out, 0, 0.08, 0.5f, 90, {Filter::Kind::Band, 1100, 1.2f}, noise);
}

void Goal(Track& out) {
  Noise noise(3);
  Crowd(out, 2.4, 0.8f, noise);
  // The bright major chord on top, strummed so its notes sound one by one for an instant.
  const float chord[] = {84, 88, 91, 96};
  for (int i = 0; i < 4; ++i)
    Note(out, 0.02 * i, 1.4, Midi(chord[i]), 0.22f, {{1, 1, 2.2f}, {2, 0.5f, 3}, {3, 0.3f, 4}, {4, 0.15f, 5}},
         {0.012f, 0.3f});
}

constexpr std::initializer_list<Partial> kJingle = {{1, 1, 3}, {2, 0.35f, 6}, {3, 0.2f, 9}};
constexpr std::initializer_list<Partial> kSoft = {{1, 1, 2}, {2, 0.2f, 5}, {3, 0.12f, 7}};

void Win(Track& out) {
  const float run[] = {72, 76, 79};
  for (int i = 0; i < 3; ++i) Note(out, 0.12 * i, 0.2, Midi(run[i]), 0.5f, kJingle, {0.004f, 0.05f});
  Note(out, 0.36, 1.0, Midi(84), 0.5f, {{1, 1, 1.5f}, {2, 0.35f, 4}, {3, 0.2f, 6}}, {0.004f, 0.25f});
  for (float under : {72.0f, 79.0f}) Note(out, 0.36, 1.0, Midi(under), 0.15f, kJingle, {0.004f, 0.25f});
}

void Lose(Track& out) {
  Note(out, 0, 0.3, Midi(67), 0.5f, kSoft, {0.01f, 0.06f});
  Note(out, 0.24, 0.3, Midi(63), 0.5f, kSoft, {0.01f, 0.06f});
  Note(out, 0.48, 0.9, Midi(60), 0.5f, {{1, 1, 1.5f}, {2, 0.2f, 4}, {3, 0.12f, 6}}, {0.01f, 0.3f, -1});
  Note(out, 0.48, 0.9, Midi(48), 0.15f, kSoft, {0.01f, 0.3f});
}

void Coin(Track& out) {
  // Each partial carries a faint overtone at a bell's inharmonic 2.76.
  Note(out, 0, 0.12, kCoinPartials[0], 0.6f, {{1, 1, 14}, {2.76f, 0.12f, 40}}, {0.001f, 0.015f});
  Note(out, 0.07, 0.55, kCoinPartials[1], 0.6f, {{1, 1, 5}, {2.76f, 0.12f, 15}}, {0.001f, 0.05f});
}

// I - vi - IV - V in C, twice; the tune the second time climbs higher and falls back to G, which
// leads into the loop's first bar.
void Music(Track& out) {
  const double beat = 60.0 / kMusicBeatsPerMinute, eighth = beat / 2, bar = beat * 4;
  struct Chord {
    float root;
    float tones[3];
  };
  const Chord chords[4] = {{48, {60, 64, 67}}, {45, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}}};
  struct Step {
    int at, length;  // in eighths of the bar
    float note;
  };
  const std::vector<Step> tune[kMusicBars] = {
      {{0, 2, 76}, {2, 1, 79}, {3, 1, 76}, {4, 2, 72}, {6, 2, 74}}, {{0, 3, 76}, {3, 1, 72}, {4, 2, 69}, {6, 2, 72}},
      {{0, 2, 77}, {2, 1, 76}, {3, 1, 74}, {4, 2, 72}, {6, 2, 69}}, {{0, 3, 71}, {3, 1, 74}, {4, 4, 79}},
      {{0, 2, 76}, {2, 1, 79}, {3, 1, 81}, {4, 2, 79}, {6, 2, 76}}, {{0, 2, 72}, {2, 2, 76}, {4, 2, 81}, {6, 2, 79}},
      {{0, 2, 77}, {2, 2, 81}, {4, 2, 79}, {6, 1, 77}, {7, 1, 76}}, {{0, 2, 74}, {2, 2, 71}, {4, 4, 67}},
  };
  Noise noise(29);
  for (int b = 0; b < kMusicBars; ++b) {
    const double start = b * bar;
    const Chord& c = chords[b % 4];
    // Chords: two voices a few cents apart per tone, swelling in and ringing past the bar line.
    for (float tone : c.tones)
      for (float cents : {-0.04f, 0.04f})
        Note(out, start, bar + 0.25, Midi(tone + cents), 0.05f, {{1, 1, 0.6f}, {2, 0.25f, 1.2f}, {3, 0.08f, 2}},
             {0.12f, 0.3f});
    const Step bass[] = {{0, 2, c.root}, {3, 1, c.root}, {4, 2, c.root + 7}, {6, 2, c.root + 12}};
    for (const Step& s : bass)
      Note(out, start + s.at * eighth, s.length * eighth * 0.9, Midi(s.note), 0.22f,
           {{1, 1, 5}, {2, 0.45f, 8}, {3, 0.25f, 11}, {4, 0.12f, 14}}, {0.004f, 0.04f});
    // The tune on a marimba: a wooden bar's overtones sit at four and ten times its note.
    for (const Step& s : tune[b])
      Note(out, start + s.at * eighth, s.length * eighth + 0.15, Midi(s.note), 0.2f,
           {{1, 1, 4.5f}, {4, 0.22f, 22}, {10, 0.05f, 50}}, {0.003f, 0.05f});
    for (int e = 0; e < 8; ++e) {
      const double at = start + e * eighth;
      if (e == 0 || e == 4) Thump(out, at, 0.2, 120, 45, 0.45f, 14, 30);
      if (e == 2 || e == 6) {
        Burst(out, at, 0.15, 0.25f, 24, {Filter::Kind::Band, 1800, 0.8f}, noise);
        Note(out, at, 0.1, 190, 0.12f, {{1, 1, 30}});
      }
      Burst(out, at, 0.05, e % 2 ? 0.1f : 0.16f, 90, {Filter::Kind::High, 7000, 0.7f}, noise);
    }
  }
}

void Blip(Track& out, std::string_view clip) {
  std::uint32_t h = 2166136261u;
  for (char c : clip) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  Note(out, 0, 0.2, Midi(60 + static_cast<float>(h % 24)), 1, {{1, 1, 15}, {2, 0.3f, 15}});
}

// Takes out any DC the filters and thumps left (a speaker held off centre), ends a one-shot
// in silence, and brings every clip to the same peak.
std::vector<float> Finish(Track& track) {
  std::vector<float>& s = track.samples();
  if (s.empty()) return {};
  if (track.loops()) {
    // A loop is periodic: taking its mean keeps the seam as smooth as the rest.
    double sum = 0;
    for (float v : s) sum += v;
    const auto mean = static_cast<float>(sum / static_cast<double>(s.size()));
    for (float& v : s) v -= mean;
  } else {
    double x1 = 0, y1 = 0;
    for (float& v : s) {
      const double y = v - x1 + 0.995 * y1;  // a high-pass at about 35 Hz
      x1 = v;
      y1 = y;
      v = static_cast<float>(y);
    }
    const std::size_t fade = std::min(s.size(), Samples(0.003));
    for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  }
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  if (peak > 0) {
    const float norm = kPeak / peak;
    for (float& v : s) v *= norm;
  }
  return std::move(s);
}

}  // namespace

Recipe RecipeFor(std::string_view clip) {
  std::string name(clip);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto has = [&name](std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&name](std::string_view w) { return name.find(w) != std::string::npos; });
  };
  if (has({"music", "bgm", "theme"})) return Recipe::Music;
  if (has({"kick", "shot", "shoot"})) return Recipe::Kick;
  if (has({"bounce", "hit", "wall", "post"})) return Recipe::Bounce;
  if (has({"goal", "cheer"})) return Recipe::Goal;
  if (has({"win"})) return Recipe::Win;
  if (has({"coin", "reward", "collect"})) return Recipe::Coin;
  if (has({"click", "button", "tap"})) return Recipe::Click;
  if (has({"lose", "fail", "miss"})) return Recipe::Lose;
  return Recipe::Blip;
}

std::vector<float> Synthesise(std::string_view clip) { return Synthesise(RecipeFor(clip), clip); }

std::vector<float> Synthesise(Recipe recipe, std::string_view clip) {
  if (recipe == Recipe::Music) {
    Track loop(Samples(kMusicBars * 4 * 60.0 / kMusicBeatsPerMinute));
    Music(loop);
    return Finish(loop);
  }
  Track out;
  switch (recipe) {
    case Recipe::Click:
      Click(out);
      break;
    case Recipe::Kick:
      Kick(out);
      break;
    case Recipe::Bounce:
      Bounce(out);
      break;
    case Recipe::Goal:
      Goal(out);
      break;
    case Recipe::Win:
      Win(out);
      break;
    case Recipe::Lose:
      Lose(out);
      break;
    case Recipe::Coin:
      Coin(out);
      break;
    case Recipe::Music:
    case Recipe::Blip:
      Blip(out, clip);
      break;
  }
  return Finish(out);
}

}  // namespace frontend::sound
