// The synthesised sounds, judged from their samples as an ear would: how long they are, that they
// stay within full scale and off DC, and where their energy and pitches lie (a Goertzel filter
// per frequency stands in for the ear's spectrum).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frontend/SoundSynth.h"

namespace frontend::sound {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::size_t At(double seconds) { return static_cast<std::size_t>(seconds * kRate); }

// Power at one frequency over [from, to), Hann-windowed so a strong neighbour does not leak in.
double Power(const std::vector<float>& s, double hz, std::size_t from, std::size_t to) {
  to = std::min(to, s.size());
  const double n = static_cast<double>(to - from), coeff = 2 * std::cos(2 * kPi * hz / kRate);
  double q1 = 0, q2 = 0;
  for (std::size_t i = from; i < to; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i - from) / n);
    const double q0 = coeff * q1 - q2 + window * s[i];
    q2 = q1;
    q1 = q0;
  }
  return q1 * q1 + q2 * q2 - coeff * q1 * q2;
}

double Energy(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double e = 0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) e += static_cast<double>(s[i]) * s[i];
  return e;
}

double Hz(int midi) { return 440 * std::pow(2.0, (midi - 69) / 12.0); }

// The note from C2 to C8 that holds the most power in [from, to), in hertz.
double StrongestPitch(const std::vector<float>& s, std::size_t from, std::size_t to) {
  int best = 36;
  for (int m = 36; m <= 108; ++m)
    if (Power(s, Hz(m), from, to) > Power(s, Hz(best), from, to)) best = m;
  return Hz(best);
}

// Summed power over a band. Taken in frames of 1024 samples, whose filters are some 80 Hz wide,
// so a grid of 20 Hz misses no tone that falls between its points.
double BandPower(const std::vector<float>& s, double lowHz, double highHz, std::size_t from, std::size_t to) {
  double p = 0;
  for (std::size_t at = from; at < std::min(to, s.size()); at += 1024)
    for (double hz = lowHz; hz <= highHz; hz += 20) p += Power(s, hz, at, std::min(at + 1024, to));
  return p;
}

struct Clip {
  const char* name;  // as the game names its audio sources
  Recipe recipe;
  double minSeconds, maxSeconds;
};

const Clip kClips[] = {
    {"sfx_Button", Recipe::Click, 0.01, 0.08},
    {"sfx_ShotBall", Recipe::Kick, 0.1, 0.4},
    {"sfx_HitObject", Recipe::Bounce, 0.08, 0.4},
    {"sfx_Goal", Recipe::Goal, 1.5, 3.5},
    {"sfx_Win", Recipe::Win, 0.8, 2.5},
    {"sfx_Lose", Recipe::Lose, 0.8, 2.5},
    {"coin", Recipe::Coin, 0.3, 1.2},
    {"music_main", Recipe::Music, 10, 60},
};

TEST(SoundSynth, EverySoundTheGamePlaysGetsItsOwnRecipe) {
  for (const Clip& c : kClips) EXPECT_EQ(RecipeFor(c.name), c.recipe) << c.name;
  EXPECT_EQ(RecipeFor("TAP"), Recipe::Click) << "case does not matter";
  EXPECT_EQ(RecipeFor("sfx_Unheard"), Recipe::Blip);
  EXPECT_NE(Synthesise("sfx_Unheard"), Synthesise("sfx_Unknown")) << "each unknown name has a pitch of its own";
}

TEST(SoundSynth, EveryClipIsACleanSignalOfItsLength) {
  for (const Clip& c : kClips) {
    SCOPED_TRACE(c.name);
    const std::vector<float> s = Synthesise(c.name);
    const double seconds = static_cast<double>(s.size()) / kRate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    double peak = 0, sum = 0;
    for (float v : s) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, static_cast<double>(std::fabs(v)));
      sum += v;
    }
    EXPECT_LE(peak, 1.0) << "beyond full scale it would clip";
    EXPECT_GE(peak, 0.5) << "as loud as the others";
    EXPECT_LT(std::fabs(sum / static_cast<double>(s.size())), 1e-3) << "DC offset";
    if (c.recipe == Recipe::Music) continue;
    // A step at either end of a one-shot is heard as a click of its own.
    EXPECT_LT(std::fabs(s.front()), 0.02f);
    double tail = 0;
    for (std::size_t i = s.size() - At(0.002); i < s.size(); ++i) tail = std::max(tail, double{std::fabs(s[i])});
    EXPECT_LT(tail, 0.02) << "ends in silence";
  }
}

TEST(SoundSynth, TheClickIsAShortBrightTransient) {
  const std::vector<float> s = Synthesise("sfx_Button");
  const double total = Energy(s, 0, s.size());
  EXPECT_GT(Energy(s, 0, At(0.02)) / total, 0.95) << "its energy in the first 20 ms";
  EXPECT_GT(Energy(s, 0, At(0.005)) / total, 0.5) << "most of it in the first 5 ms";
  // Heard with silence around it, as it is played: a window starting on the click would hide it.
  std::vector<float> heard(1024, 0.0f);
  heard.insert(heard.begin() + 512, s.begin(), s.end());
  const double bright = BandPower(heard, 1000, 8000, 0, heard.size());
  EXPECT_GT(bright, 2 * BandPower(heard, 60, 1000, 0, heard.size())) << "a tick, not a thud";
}

TEST(SoundSynth, TheCoinChimesOnItsTwoPartials) {
  const std::vector<float> s = Synthesise("coin");
  // The two strongest peaks on a 5 Hz grid, at least 100 Hz apart.
  std::vector<std::pair<double, double>> spectrum;
  for (double hz = 200; hz <= 6000; hz += 5) spectrum.emplace_back(Power(s, hz, 0, s.size()), hz);
  std::sort(spectrum.rbegin(), spectrum.rend());
  std::vector<double> peaks;
  for (const auto& [power, hz] : spectrum) {
    if (std::all_of(peaks.begin(), peaks.end(), [hz](double p) { return std::fabs(p - hz) > 100; }))
      peaks.push_back(hz);
    if (peaks.size() == 2) break;
  }
  ASSERT_EQ(peaks.size(), 2u);
  std::sort(peaks.begin(), peaks.end());
  EXPECT_NEAR(peaks[0], kCoinPartials[0], 10);
  EXPECT_NEAR(peaks[1], kCoinPartials[1], 10);
  // A bell rings on its second note after the first has gone, and then dies away.
  const std::size_t head = At(0.05), quarter = s.size() / 4;
  EXPECT_GT(Power(s, kCoinPartials[0], 0, head), 10 * Power(s, kCoinPartials[1], 0, head)) << "the low partial first";
  EXPECT_LT(Energy(s, 3 * quarter, s.size()), 0.1 * Energy(s, 0, quarter)) << "decays";
}

TEST(SoundSynth, TheWinJingleClimbsAndTheLoseJingleFalls) {
  struct Case {
    const char* name;
    bool up;
  };
  for (const Case& c : {Case{"sfx_Win", true}, Case{"sfx_Lose", false}}) {
    SCOPED_TRACE(c.name);
    const std::vector<float> s = Synthesise(c.name);
    const double first = StrongestPitch(s, 0, At(0.1)), last = StrongestPitch(s, s.size() - At(0.25), s.size());
    if (c.up) {
      EXPECT_GT(last, first * 1.5) << first << " Hz to " << last << " Hz";
    } else {
      EXPECT_LT(last, first / 1.2) << first << " Hz to " << last << " Hz";
    }
    // A jingle of a few notes, not one tone sliding: the melody steps through three or more.
    std::vector<double> notes;
    for (std::size_t at = 0; at + At(0.06) <= s.size(); at += At(0.06)) {
      const double p = StrongestPitch(s, at, at + At(0.06));
      if (notes.empty() || notes.back() != p) notes.push_back(p);
    }
    EXPECT_GE(notes.size(), 3u);
  }
}

TEST(SoundSynth, TheGoalCheerIsACrowdSwellUnderABrightChord) {
  const std::vector<float> s = Synthesise("sfx_Goal");
  EXPECT_GE(StrongestPitch(s, 0, At(0.5)), 1000) << "the chord sits above the crowd";
  // The crowd, heard below the chord's lowest note, grows for a third of a second and fades.
  const auto crowd = [&s](double from, double to) { return BandPower(s, 300, 900, At(from), At(to)); };
  const double start = crowd(0, 0.1), full = crowd(0.4, 0.5), end = crowd(s.size() / double{kRate} - 0.1, 9);
  EXPECT_GT(full, 3 * start) << "swells";
  EXPECT_GT(full, 10 * end) << "fades";
  // Noise, not a tone: the crowd's power is spread over its band rather than sitting on one pitch.
  double strongest = 0;
  for (double hz = 300; hz <= 900; hz += 20) strongest = std::max(strongest, Power(s, hz, At(0.4), At(0.5)));
  EXPECT_LT(strongest, 0.3 * full);
}

TEST(SoundSynth, TheMusicIsWholeBarsThatLoopWithoutAClick) {
  const std::vector<float> s = Synthesise("music_main");
  const double bar = 4 * 60.0 / kMusicBeatsPerMinute;
  EXPECT_NEAR(static_cast<double>(s.size()), kMusicBars * bar * kRate, 1);
  // Played round, the last samples run into the first: the chords still ringing at the end
  // carry on, so the first sample lies where the last two point (a cut-off chord jumps away).
  const float predicted = 2 * s[s.size() - 1] - s[s.size() - 2];
  EXPECT_LT(std::fabs(s.front() - predicted), 0.003f);
  // A band, not a test tone: bass and drums below 200 Hz, the hats above 6 kHz, on every beat.
  const double middle = BandPower(s, 200, 2000, 0, At(bar));
  EXPECT_GT(BandPower(s, 60, 200, 0, At(bar)), 0.05 * middle);
  EXPECT_GT(BandPower(s, 6000, 9000, 0, At(bar)), 0.0005 * middle);
  const std::size_t eighth = At(bar / 8);
  for (std::size_t e = 1; e < 8; ++e) {
    const std::size_t at = e * eighth;
    EXPECT_GT(BandPower(s, 6000, 9000, at, at + eighth / 4), 4 * BandPower(s, 6000, 9000, at - eighth / 4, at))
        << "a hat on eighth " << e;
  }
}

}  // namespace
}  // namespace frontend::sound
