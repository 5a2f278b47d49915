#pragma once
// The game's sounds, made in code: samples out, no device, no files. The recipe is picked from
// words in the clip's name, so "sfx_Button" clicks and "music_main" plays the loop:
//
//   click   (button, tap)          a short filtered tick, done within a few milliseconds
//   kick    (shot, shoot)          a thump that drops in pitch, with the slap of the leather
//   bounce  (hit, wall, post)      a hollow knock of a few inharmonic modes
//   goal    (cheer)                a crowd that swells and fades under a bright major chord
//   win                            a jingle of four notes going up a major chord
//   lose    (fail, miss)           three notes going down a minor chord, the last one sagging
//   coin    (reward, collect)      two bell partials, one after the other, ringing out
//   music   (bgm, theme)           eight bars of drums, bass, chords and a tune that loop seamlessly
//
// A name that fits none gets a short blip of a pitch of its own. Every clip is mono, -1..1,
// peaking at the same level, free of DC; a one-shot ends in silence.

#include <string_view>
#include <vector>

namespace frontend::sound {

inline constexpr int kRate = 44100;

enum class Recipe { Click, Kick, Bounce, Goal, Win, Lose, Coin, Music, Blip };

Recipe RecipeFor(std::string_view clip);
std::vector<float> Synthesise(std::string_view clip);
// The samples of one recipe; `clip` matters only to a blip, whose pitch it picks.
std::vector<float> Synthesise(Recipe recipe, std::string_view clip);

// The coin's two partials in hertz (B5, then E6): the ear hears them as the chime's two notes.
inline constexpr float kCoinPartials[2] = {987.77f, 1318.51f};

// The music's tempo and length: the loop is a whole number of bars, so it repeats in time.
inline constexpr float kMusicBeatsPerMinute = 112;
inline constexpr int kMusicBars = 8;

}  // namespace frontend::sound
