/*
 * Writes a play session as text lines that the headless script can read back. Start puts down the
 * seed, level and saves, then Action adds a line per player action and Frame counts frame times.
 * Equal frame times in a row are held back as one run, so what is in the file can lag behind the
 * game until Flush. Start has to come first, since it writes straight to the stream without
 * flushing a held run.
 */
#include "driver/Recorder.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "system/Application.h"
#include "system/PrefsStore.h"

namespace driver {

namespace {

// Nine significant digits are enough to read a 32-bit float back unchanged.
std::string Pixels(engine::Vector2 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g %.9g", static_cast<double>(p.x), static_cast<double>(p.y));
  return buf;
}

// One word the script reads back as the same text: a JSON string with its spaces and '#'
// escaped too (the script splits words at spaces and cuts comments at '#').
std::string OneWord(const std::string& text) {
  // With the replace handler, invalid UTF-8 in a save becomes the replacement character instead of
  // throwing.
  const std::string json = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  for (const char c : json) {
    if (c == ' ')
      out += "\\u0020";
    else if (c == '#')
      out += "\\u0023";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

bool IsOneWord(const std::string& s) { return !s.empty() && s.find_first_of(" \t\r\n#") == std::string::npos; }

}  // namespace

Recorder::Recorder(const std::filesystem::path& path) : out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw std::runtime_error("cannot write the recording " + path.string());
}

Recorder::~Recorder() { Flush(); }

double Recorder::Round(double seconds) { return std::round(seconds * 1e6) / 1e6; }

void Recorder::Line(const std::string& line) {
  // The held frames ran before this action, so their `dt` line must precede it or the replay would
  // act too early.
  Flush();
  out_ << line << '\n';
}

void Recorder::Start(std::uint64_t seed, std::optional<int> level, const engine::PrefsStore& saves,
                     std::optional<bool> pushAnswer) {
  out_ << "# " << engine::Application::productName() << " " << engine::Application::version()
       << " window session. Replay: bendshot --headless --script FILE [--data-dir DIR]\n";
  out_ << "seed " << seed << '\n';
  if (level) out_ << "level " << *level << '\n';
  for (const std::string& key : saves.Keys()) {
    if (!IsOneWord(key)) continue;  // the game's own keys are single words
    const auto value = saves.Find(key);
    if (const int* i = std::get_if<int>(&*value))
      out_ << "save int " << key << ' ' << *i << '\n';
    else
      out_ << "save string " << key << ' ' << OneWord(std::get<std::string>(*value)) << '\n';
  }
  if (pushAnswer) out_ << "save push " << (*pushAnswer ? "allow" : "deny") << '\n';
  out_.flush();
}

void Recorder::Action(const engine::PlayerAction& a) {
  using Kind = engine::PlayerAction::Kind;
  switch (a.kind) {
    case Kind::TouchDown:
      Line("touch down " + Pixels(a.position));
      break;
    case Kind::TouchMove:
      Line("touch move " + Pixels(a.position));
      break;
    case Kind::TouchUp:
      Line("touch up");
      break;
    case Kind::KeyDown:
      if (IsOneWord(a.name)) Line("key down " + a.name);
      break;
    case Kind::KeyUp:
      if (IsOneWord(a.name)) Line("key up " + a.name);
      break;
    case Kind::Press:
      Line("press " + a.name);
      break;
    case Kind::Screen:
      Line("screen " + std::to_string(std::lround(a.position.x)) + " " + std::to_string(std::lround(a.position.y)));
      break;
    case Kind::CloseAd:
      Line("ad close");
      break;
    case Kind::AllowPush:
      Line("push allow");
      break;
    case Kind::DenyPush:
      Line("push deny");
      break;
  }
}

// The caller must run the game on the returned value, not on `seconds`, or the replay drifts. The
// lower bound keeps a zero-length frame from being written as 0.000000; a 2.5 second frame becomes
// 1.
double Recorder::Frame(double seconds) {
  // The replay's parser takes frames of up to a second; the real clock already caps a stall.
  const double rounded = std::min(1.0, std::max(1e-6, Round(seconds)));
  // Frames of 0.016667, 0.016667 and 0.033333 write "dt 0.016667 2" on the third call, which then
  // starts a new run of one.
  if (runFrames_ > 0 && rounded != runSeconds_) Flush();
  runSeconds_ = rounded;
  ++runFrames_;
  return rounded;
}

void Recorder::Flush() {
  if (runFrames_ == 0) return;
  char buf[64];
  if (runFrames_ == 1)
    std::snprintf(buf, sizeof buf, "dt %.6f", runSeconds_);
  else
    std::snprintf(buf, sizeof buf, "dt %.6f %lld", runSeconds_, runFrames_);
  // Zero marks that nothing is held, so a repeated Flush, as from the destructor, writes no frame
  // twice.
  runFrames_ = 0;
  out_ << buf << '\n';
  out_.flush();
}

}  // namespace driver
