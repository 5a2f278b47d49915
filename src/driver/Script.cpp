/*
 * Turns the text of a driver script into a list of commands, or throws ScriptError at the first
 * line that breaks a rule. ParseScript cuts the text into lines, drops comments and blank lines
 * and passes the rest to ParseLine, which finds the first word in kVerbs and runs that verb's
 * parser. The parsers read their words through a LineParser, whose Fail does not return, so the
 * code after a check can rely on it. A LineParser only holds views into the script, while a
 * Command holds its own strings and so may outlive the text. ReadScript is the separate first step
 * that fetches the text within a size limit.
 */
#include "driver/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <iterator>
#include <stdexcept>

#include "system/Resources.h"
#include "system/TextEscape.h"

namespace driver {

namespace {

// Carriage return is in the set so that lines ending in "\r\n" read like those ending in "\n".
// Text of blanks alone gives an empty view, which ParseScript takes as nothing to run.
std::string_view Trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  // `e` is the index of the last character kept, hence the + 1: in "  ab " b is 2 and e is 3,
  // which makes two characters.
  return s.substr(b, e - b + 1);
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    // Blanks at the end of the text leave `start` equal to `i`, and that empty piece is not a
    // word.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Everything after the first `n` words, as written (pref values and log texts may hold spaces).
std::string_view RestAfter(std::string_view s, std::size_t n) {
  // Skips words by the same blanks as Words, so `n` means the same in both. After three words of
  // "pref string name Bob  Lee" the rest is "Bob  Lee", with both inner spaces. With fewer than
  // `n` words `i` stops at the end and the rest is empty.
  std::size_t i = 0;
  for (std::size_t w = 0; w < n; ++w) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
  }
  return Trim(s.substr(i));
}

// One line of a script: its words, and the text as written for the commands that take the rest
// of the line (pref values, typed texts and log texts may hold spaces).
class LineParser {
 public:
  // The words are views into `text`, so the characters behind it must outlive the parser.
  LineParser(int line, std::string_view text) : line_(line), text_(text), words_(Words(text)) {}

  // Messages quote the script's words, which may hold any byte.
  [[noreturn]] void Fail(const std::string& message) const {
    throw ScriptError(line_, engine::EscapeUnprintable(message));
  }

  // The bounds are for arguments, so the command word itself is taken off: "wait 2" has two words
  // and one argument. The subtraction needs at least one word, which holds because ParseScript
  // skips empty lines.
  void Count(std::size_t min, std::size_t max, const char* usage) const {
    const std::size_t args = words_.size() - 1;
    if (args < min || args > max) Fail(std::string("usage: ") + usage);
  }

  // Reads a word as a decimal number that must use up the whole word, so "1.5s" is refused for its
  // "s". from_chars also accepts "inf" and "nan", which is why the finite check is needed on top
  // of the error code.
  double Number(std::size_t i, const char* what, bool allowNegative = false) const {
    const std::string_view w = words_.at(i);
    double v = 0;
    const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc{} || p != w.data() + w.size() || !std::isfinite(v))
      Fail(std::string(what) + " must be a number, not \"" + std::string(w) + "\"");
    if (!allowNegative && v < 0) Fail(std::string(what) + " must not be negative");
    return v;
  }

  // Number has already refused a negative value here, so just the upper limit can still fail.
  // Pixels lets negatives through and is held to the limit on both sides.
  double Seconds(std::size_t i) const { return InRange(Number(i, "SECONDS"), kMaxScriptSeconds, "SECONDS", " s"); }
  double Pixels(std::size_t i, const char* what) const {
    return InRange(Number(i, what, true), kMaxScriptPixels, what, " pixels");
  }

  double InRange(double v, double limit, const char* what, const char* unit) const {
    // The limit itself is allowed. A pixel value of -1000001 fails with "must be at least -1000000
    // pixels", the sign being part of the chosen wording because `limit` is positive.
    if (std::fabs(v) > limit) {
      char text[64];
      std::snprintf(text, sizeof text, " must be %s%.0f%s", v < 0 ? "at least -" : "at most ", limit, unit);
      Fail(std::string(what) + text);
    }
    return v;
  }

  // Takes plain decimal digits with an optional minus: "1e3" and "2.0" stop before the end of the
  // word and are refused. A value too large for 64 bits sets `ec` and gets the same message.
  long long Integer(std::size_t i, const char* what, bool allowNegative = false) const {
    const std::string_view w = words_.at(i);
    long long v = 0;
    const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc{} || p != w.data() + w.size())
      Fail(std::string(what) + " must be a whole number, not \"" + std::string(w) + "\"");
    if (!allowNegative && v < 0) Fail(std::string(what) + " must not be negative");
    return v;
  }

  // A stored number: the store keeps 32-bit integers.
  long long Int32(std::size_t i) const {
    const long long v = Integer(i, "N", true);
    // Compared while still 64 bits wide, so a value such as 2147483648 is refused here instead of
    // wrapping when it is stored.
    if (v < INT32_MIN || v > INT32_MAX) Fail("N does not fit a 32-bit integer");
    return v;
  }

  // Zero passes, a negative count is refused by Integer, and the limit itself is allowed.
  long long Frames(std::size_t i, const char* what) const {
    const long long n = Integer(i, what);
    if (n > kMaxScriptFrames) Fail(std::string(what) + " must be at most " + std::to_string(kMaxScriptFrames));
    return n;
  }

  // A word that is `yes` or `no`: 1 or 0.
  long long Either(std::size_t i, const char* command, std::string_view yes, std::string_view no) const {
    const std::string_view v = words_.at(i);
    if (v != yes && v != no)
      Fail(std::string(command) + " takes " + std::string(yes) + " or " + std::string(no) + ", not \"" +
           std::string(v) + "\"");
    // The check above leaves two possible words, so one comparison settles the result. Both are
    // matched exactly, upper and lower case included.
    return v == yes ? 1 : 0;
  }

  // An index past the last word throws std::out_of_range, which carries no line number, so a
  // parser must check the word count before it asks.
  std::string_view Word(std::size_t i) const { return words_.at(i); }
  std::size_t Size() const { return words_.size(); }
  std::string_view Rest(std::size_t n) const { return RestAfter(text_, n); }

 private:
  int line_;
  std::string_view text_;
  std::vector<std::string_view> words_;
};

// Text that does not begin with a quote is returned as written, backslashes included.
std::string UnquoteTyped(std::string_view text, const LineParser& p) {
  if (text.empty() || text.front() != '"') return std::string(text);
  // A single quote character is both the first and the last one, so the length is tested too.
  if (text.size() < 2 || text.back() != '"') p.Fail("a quoted text must end with \"");
  std::string out;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '\\' && i + 2 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
    out += text[i];
  }
  return out;
}

void ParseWait(const LineParser& p, Command& c) {
  p.Count(1, 1, "wait SECONDS");
  c.kind = CommandKind::Wait;
  c.number = p.Seconds(1);
}

void ParseFrames(const LineParser& p, Command& c) {
  p.Count(1, 1, "frames N");
  c.kind = CommandKind::Frames;
  c.count = p.Frames(1, "N");
}

// The first check makes sure there is an action word to read. The later ones want an exact count,
// because down and move need both coordinates while up and cancel take none. Coordinates may be
// negative.
void ParseTouch(const LineParser& p, Command& c) {
  if (p.Size() < 2) p.Fail("usage: touch down X Y | touch move X Y | touch up | touch cancel");
  const std::string_view what = p.Word(1);
  if (what == "down" || what == "move") {
    if (p.Size() != 4) p.Fail(std::string("usage: touch ") + std::string(what) + " X Y");
    c.kind = what == "down" ? CommandKind::TouchDown : CommandKind::TouchMove;
    c.x = p.Pixels(2, "X");
    c.y = p.Pixels(3, "Y");
  } else if (what == "up" || what == "cancel") {
    if (p.Size() != 2) p.Fail(std::string("usage: touch ") + std::string(what));
    c.kind = what == "up" ? CommandKind::TouchUp : CommandKind::TouchCancel;
  } else {
    p.Fail("unknown touch action \"" + std::string(what) + "\" (down, move, up, cancel)");
  }
}

void ParseDrag(const LineParser& p, Command& c) {
  p.Count(2, 2, "drag DX SECONDS");
  c.kind = CommandKind::Drag;
  // DX may be negative for a drag the other way, but the seconds may not.
  c.x = p.Pixels(1, "DX");
  c.number = p.Seconds(2);
}

void ParsePress(const LineParser& p, Command& c) {
  // The name has to be a single word: an object name with a space in it fails this count.
  p.Count(1, 1, "press NAME");
  c.kind = CommandKind::Press;
  c.text = std::string(p.Word(1));
}

void ParseType(const LineParser& p, Command& c) {
  // Typed as written; in double quotes the text keeps its outer spaces ("abc " ends in one)
  // and \" and \\ stand for a quote and a backslash.
  if (p.Size() < 2) p.Fail("usage: type TEXT | type \"TEXT\"");
  c.kind = CommandKind::Type;
  // Takes the rest of the line instead of the words, so runs of spaces inside the text are kept.
  // An empty pair of quotes gives an empty text.
  c.text = UnquoteTyped(p.Rest(1), p);
}

void ParseKey(const LineParser& p, Command& c) {
  // The three-word form is tried first. Anything else must be one of the two short keys, so "key
  // down" without a name ends as the unknown key "down".
  if (p.Size() == 3 && (p.Word(1) == "down" || p.Word(1) == "up")) {
    // Any key the window names; the game reads the ones it knows.
    c.kind = p.Word(1) == "down" ? CommandKind::KeyDown : CommandKind::KeyUp;
    c.text = std::string(p.Word(2));
    return;
  }
  p.Count(1, 1, "key back | key space | key down NAME | key up NAME");
  const std::string_view k = p.Word(1);
  if (k != "back" && k != "space") p.Fail("unknown key \"" + std::string(k) + "\" (back, space)");
  c.kind = CommandKind::Key;
  c.text = std::string(k);
}

void ParsePref(const LineParser& p, Command& c) {
  if (p.Size() < 2) p.Fail("usage: pref int KEY N | pref string KEY TEXT | pref delete KEY | pref clear");
  const std::string_view what = p.Word(1);
  if (what == "int") {
    p.Count(3, 3, "pref int KEY N");
    c.kind = CommandKind::PrefInt;
    c.key = std::string(p.Word(2));
    // Stored in `count` as 64 bits, but Int32 has made sure that it fits the store.
    c.count = p.Int32(3);
  } else if (what == "string") {
    // The text may be missing: "pref string name" passes with three words and stores an empty
    // text. Unlike in `type`, quotes are not removed here.
    if (p.Size() < 3) p.Fail("usage: pref string KEY TEXT");
    c.kind = CommandKind::PrefString;
    c.key = std::string(p.Word(2));
    c.text = std::string(p.Rest(3));
  } else if (what == "delete") {
    p.Count(2, 2, "pref delete KEY");
    c.kind = CommandKind::PrefDelete;
    c.key = std::string(p.Word(2));
  } else if (what == "clear") {
    p.Count(1, 1, "pref clear");
    c.kind = CommandKind::PrefClear;
  } else {
    p.Fail("unknown pref action \"" + std::string(what) + "\" (int, string, delete, clear)");
  }
}

// `until scene`, `until shown` and `until event`: a name, then an optional limit.
void ParseUntilName(const LineParser& p, Command& c, CommandKind kind, const char* usage) {
  // The condition word counts as an argument, so the least is two: "scene" and its name. With a
  // limit the line has four words, and the limit is the last.
  p.Count(2, 3, usage);
  c.kind = kind;
  c.text = std::string(p.Word(2));
  c.number = p.Size() == 4 ? p.Seconds(3) : kDefaultUntilSeconds;
}

void ParseUntilLog(const LineParser& p, Command& c) {
  // The text is every word but a trailing number, which is the limit.
  c.kind = CommandKind::UntilLog;
  c.number = kDefaultUntilSeconds;
  std::string_view text = p.Rest(2);
  // In "until log wave 3 done 20" the last word is a number, so the limit is 20 and the text is
  // "wave 3 done". To wait for a text that ends in a number, a limit must follow it: "until log
  // level 3 60" waits for "level 3". A number alone, as in "until log 404", is the text, because
  // more than three words are needed for a limit.
  const std::string_view last = p.Word(p.Size() - 1);
  double limit = 0;
  const auto [ptr, ec] = std::from_chars(last.data(), last.data() + last.size(), limit);
  // Anything that reads as a number is the limit, so "1e99" or "nan" is refused, not waited for.
  if (p.Size() > 3 && ptr == last.data() + last.size() && ec != std::errc::invalid_argument) {
    c.number = p.Seconds(p.Size() - 1);
    // The line was trimmed, so the last word is exactly the end of the text and its length is what
    // has to be cut off. Trim then drops the blanks before it.
    text = Trim(text.substr(0, text.size() - last.size()));
  }
  c.text = std::string(text);
}

void ParseUntil(const LineParser& p, Command& c) {
  // From here on the helpers can read the condition and the word after it without a check of their
  // own.
  if (p.Size() < 3)
    p.Fail(
        "usage: until scene NAME [SECONDS] | until shown NAME [SECONDS] | until log TEXT [SECONDS] | until event NAME "
        "[SECONDS]");
  const std::string_view what = p.Word(1);
  if (what == "scene")
    ParseUntilName(p, c, CommandKind::UntilScene, "until scene NAME [SECONDS]");
  else if (what == "shown")
    ParseUntilName(p, c, CommandKind::UntilShown, "until shown NAME [SECONDS]");
  else if (what == "log")
    ParseUntilLog(p, c);
  else if (what == "event")
    ParseUntilName(p, c, CommandKind::UntilEvent, "until event NAME [SECONDS]");
  else
    p.Fail("unknown until condition \"" + std::string(what) + "\" (scene, shown, log, event)");
}

void ParseScreen(const LineParser& p, Command& c) {
  p.Count(2, 2, "screen W H");
  c.kind = CommandKind::Screen;
  c.x = static_cast<double>(p.Integer(1, "W"));
  c.y = static_cast<double>(p.Integer(2, "H"));
  // Integer has refused negatives, so this catches zero and sizes that are too large. Turning a
  // huge integer into a double may round it, but not to below the limit.
  if (c.x < 1 || c.y < 1 || c.x > 16384 || c.y > 16384) p.Fail("screen size must be 1 to 16384 pixels");
}

void ParseAd(const LineParser& p, Command& c) {
  if (p.Size() < 2) p.Fail("usage: ad fill on|off | ad close | ad finish");
  const std::string_view what = p.Word(1);
  if (what == "fill") {
    p.Count(2, 2, "ad fill on|off");
    // The result is 1 for "on" and 0 for "off", as AdFill expects in its count.
    c.count = p.Either(2, "ad fill", "on", "off");
    c.kind = CommandKind::AdFill;
  } else if (what == "close" || what == "finish") {
    p.Count(1, 1, what == "close" ? "ad close" : "ad finish");
    c.kind = what == "close" ? CommandKind::AdClose : CommandKind::AdFinish;
  } else {
    p.Fail("unknown ad action \"" + std::string(what) + "\" (fill, close, finish)");
  }
}

void ParsePush(const LineParser& p, Command& c) {
  p.Count(1, 1, "push allow|deny");
  c.count = p.Either(1, "push", "allow", "deny");
  c.kind = CommandKind::PushAnswer;
}

void ParseStep(const LineParser& p, Command& c) {
  p.Count(1, 2, "dt SECONDS [FRAMES]");
  c.kind = CommandKind::Step;
  // Uses Number instead of Seconds because a frame has tighter limits of its own: zero is refused
  // and one second is the most. "dt 0.02 50" means fifty frames of 0.02 s, and without FRAMES it
  // is one frame.
  c.number = p.Number(1, "SECONDS");
  if (c.number <= 0 || c.number > 1) p.Fail("SECONDS of a frame must be above 0 and at most 1");
  c.count = p.Size() == 3 ? p.Frames(2, "FRAMES") : 1;
}

void ParseSeed(const LineParser& p, Command& c) {
  p.Count(1, 1, "seed N");
  c.kind = CommandKind::Seed;
  // Needs no check against kMaxSeed: that is the largest 64-bit integer, and Integer already
  // refuses what lies beyond it and below zero.
  c.count = p.Integer(1, "N");
}

void ParseLevel(const LineParser& p, Command& c) {
  p.Count(1, 1, "level N");
  c.kind = CommandKind::StartLevel;
  // Levels count from 0, so "level 0" is valid, and so is kMaxLevel itself.
  c.count = p.Integer(1, "N");
  if (c.count > kMaxLevel) p.Fail("N must be at most " + std::to_string(kMaxLevel) + ", as for --level");
}

void ParseSave(const LineParser& p, Command& c) {
  // The push form has three words, so it has to be handled before the check below, which insists
  // on four.
  if (p.Size() == 3 && p.Word(1) == "push") {
    c.count = p.Either(2, "save push", "allow", "deny");
    c.kind = CommandKind::SavePush;
    return;
  }
  if (p.Size() != 4 || (p.Word(1) != "int" && p.Word(1) != "string"))
    p.Fail("usage: save int KEY N | save string KEY \"TEXT\" | save push allow|deny");
  c.key = std::string(p.Word(2));
  if (p.Word(1) == "int") {
    c.kind = CommandKind::SaveInt;
    c.count = p.Int32(3);
    return;
  }
  // A JSON string, so any text (spaces, '#', line breaks) survives the trip.
  c.kind = CommandKind::SaveString;
  nlohmann::ordered_json v;
  // Broken JSON leaves `v` null. The one test below then reports that case and valid JSON of
  // another type, such as 12, with the same message. A plain space in TEXT has already failed the
  // word count.
  try {
    v = engine::Resources::ParseJson(p.Word(3), "TEXT");
  } catch (const std::runtime_error&) {
  }
  if (!v.is_string()) p.Fail("save string takes its TEXT as one JSON string without spaces, such as \"a\\u0020b\"");
  c.text = v.get<std::string>();
}

void ParseQuit(const LineParser& p, Command& c) {
  p.Count(0, 0, "quit");
  c.kind = CommandKind::Quit;
}

// Pairs a command word with its parser. A parser sets the kind and the fields that this kind uses,
// and leaves the others at their defaults.
struct Verb {
  std::string_view name;
  void (*parse)(const LineParser&, Command&);
};

// A new command needs a row here, or its word is reported as unknown. Names are compared whole and
// the first match wins.
constexpr Verb kVerbs[] = {
    {"wait", ParseWait}, {"frames", ParseFrames}, {"touch", ParseTouch}, {"drag", ParseDrag},   {"press", ParsePress},
    {"type", ParseType}, {"key", ParseKey},       {"pref", ParsePref},   {"until", ParseUntil}, {"screen", ParseScreen},
    {"ad", ParseAd},     {"push", ParsePush},     {"dt", ParseStep},     {"seed", ParseSeed},   {"level", ParseLevel},
    {"save", ParseSave}, {"quit", ParseQuit},
};

// `line` must be trimmed and not empty, since word 0 is read before any count is checked.
Command ParseLine(int lineNo, std::string_view line) {
  const LineParser p(lineNo, line);
  const std::string_view verb = p.Word(0);
  const auto known = std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const Verb& v) { return v.name == verb; });
  if (known == std::end(kVerbs)) p.Fail("unknown command \"" + std::string(verb) + "\"");
  Command c;
  c.line = lineNo;
  known->parse(p, c);
  return c;
}

}  // namespace

// Must list the same kinds as the set-up group at the end of CommandKind. A set-up kind left out
// here would count as an ordinary command, and ParseScript would accept it anywhere in a script.
bool IsSetup(CommandKind kind) {
  return kind == CommandKind::Seed || kind == CommandKind::StartLevel || kind == CommandKind::SaveInt ||
         kind == CommandKind::SaveString || kind == CommandKind::SavePush;
}

std::vector<Command> ParseScript(std::string_view text) {
  // Some editors start a UTF-8 file with a byte-order mark; it is not part of the first command.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Command> out;
  int lineNo = 0;
  std::size_t pos = 0;
  // `pos` may equal the size: after a final line break one more, empty, line is read, and substr
  // allows that position. The loop ends at the line that has no break after it.
  while (pos <= text.size()) {
    const std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (++lineNo > kMaxScriptLines)
      throw ScriptError(lineNo, "a script has at most " + std::to_string(kMaxScriptLines) + " lines");
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (!line.empty()) {
      out.push_back(ParseLine(lineNo, line));
      // Looking at the previous command alone is enough. In "seed", "wait", "level" the level is
      // refused because of the wait before it, so set-up commands can only form an unbroken run
      // from the start.
      if (IsSetup(out.back().kind) && out.size() > 1 && !IsSetup(out[out.size() - 2].kind))
        throw ScriptError(lineNo, "seed, level and save set up the start: they come before every other command");
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return out;
}

std::string ReadScript(std::istream& in) {
  std::string text;
  char chunk[1 << 16];
  // The last read usually comes up short and sets the stream's fail state, yet it has delivered
  // bytes. Testing gcount() keeps them, and the read after it delivers none and ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    // Checked before the append, so `text` does not grow past the limit. The shift by 20 turns
    // bytes into MiB for the message.
    if (text.size() + static_cast<std::size_t>(in.gcount()) > kMaxScriptBytes)
      throw ScriptError(0, "a script has at most " + std::to_string(kMaxScriptBytes >> 20) + " MiB");
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  return text;
}

}  // namespace driver
