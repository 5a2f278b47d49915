#pragma once
// The headless driver's script: one command a line, '#' starts a comment. Parsed whole before
// the run starts, so a typo on line 40 is reported before anything happens.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

enum class CommandKind {
  Wait,       // number: seconds
  Frames,     // count
  TouchDown,  // x, y
  TouchMove,  // x, y
  TouchUp,
  TouchCancel,
  Drag,        // x: sideways pixels, number: seconds
  Press,       // text: button or text field object name
  Type,        // text: typed into the focused text field
  Key,         // text: key name
  PrefInt,     // key, count: value
  PrefString,  // key, text: value
  PrefDelete,  // key
  PrefClear,
  UntilScene,  // text: scene name, number: limit seconds
  UntilLog,    // text: log text, number: limit seconds
  UntilShown,  // text: object name (a panel, a dialog, a button), number: limit seconds
  Screen,      // x, y: width, height
  AdFill,      // count: 1 (later loads fill) or 0 (they fail)
  AdClose,     // close the advertisement on screen before its end
  AdFinish,    // end it now as watched
  PushAnswer,  // count: 1 (allow) or 0 (deny)
  Quit,
  UntilEvent,  // text: analytics event name, number: limit seconds
  Step,        // number: seconds one frame lasts, count: frames (a recording's frame times)
  KeyDown,     // text: key name (held until KeyUp)
  KeyUp,       // text: key name
  // The set-up a recording starts from, only at the top of a script, before any other command:
  // the driver applies them before the game starts.
  Seed,        // count: seed of the game's random source
  StartLevel,  // count: the level played at once (0-based), as --level
  SaveInt,     // key, count: value, in the saves the game starts with
  SaveString,  // key, text: value
  SavePush,    // count: 1 (allowed) or 0: the notification permission was answered before
};

// Whether `kind` is one of the set-up commands above.
bool IsSetup(CommandKind kind);

struct Command {
  CommandKind kind = CommandKind::Quit;
  int line = 0;
  double number = 0;
  long long count = 0;
  double x = 0, y = 0;
  std::string key;
  std::string text;
};

class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
  int line;
};

// Default limit of the `until` commands, in game seconds.
inline constexpr double kDefaultUntilSeconds = 60;
// The largest values a script may give: beyond them a number is a typo, and frame counts and
// pixel positions derived from it would overflow.
inline constexpr double kMaxScriptSeconds = 1e7;
inline constexpr double kMaxScriptPixels = 1e6;
inline constexpr long long kMaxScriptFrames = 1'000'000'000;
// Far beyond any level a person reaches, and far from where the level number could overflow:
// for `--level` and a script's `level` alike.
inline constexpr long long kMaxLevel = 1'000'000;
// Seeds are what a script's `seed` line can say back: a recording must replay.
inline constexpr long long kMaxSeed = INT64_MAX;
// A script is read whole before the run, so its size is bounded: a recording of a window session
// takes about 3 MB and 220,000 lines an hour, and each command about 100 bytes in memory.
inline constexpr std::size_t kMaxScriptBytes = 32u << 20;
inline constexpr int kMaxScriptLines = 1'000'000;

// Throws ScriptError naming the line; its message has unprintable bytes escaped. A UTF-8
// byte-order mark at the start is skipped.
std::vector<Command> ParseScript(std::string_view text);

// Reads a whole script from `in`, or throws ScriptError (line 0) once it passes kMaxScriptBytes,
// without reading on: standard input may never end.
std::string ReadScript(std::istream& in);

}  // namespace driver
