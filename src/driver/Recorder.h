#pragma once
// A window session written down as a headless script, so anyone can replay it:
//
//   bendshot --record bug.txt              (play in the window)
//   bendshot --headless --script bug.txt   (the same game again, frame for frame)
//
// The file starts with what the run started from (the seed, a --level, the saves as they were)
// and then holds, in order, what the window handed the game between frames (touches, keys,
// button presses, overlay answers, screen sizes) and how long each frame lasted (`dt`). Frame
// times are rounded to microseconds before the game sees them, so the replay's clock steps by
// exactly the durations the window's game ran on.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "engine/PlayerAction.h"
#include "engine/Time.h"

namespace engine {
class PrefsStore;
}

namespace driver {

class Recorder {
 public:
  // Throws std::runtime_error when the file cannot be written.
  explicit Recorder(const std::filesystem::path& path);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The set-up lines; before the game reads or writes anything.
  void Start(std::uint64_t seed, std::optional<int> level, const engine::PrefsStore& saves,
             std::optional<bool> pushAnswer);
  void Action(const engine::PlayerAction& action);
  // The frame about to run lasts `seconds`: returns it rounded as it is written.
  double Frame(double seconds);
  // Writes out what is held back (a run of equal frame times).
  void Flush();

  // Frame times are written and used at this resolution.
  static double Round(double seconds);

 private:
  void Line(const std::string& line);
  std::ofstream out_;
  double runSeconds_ = 0;
  long long runFrames_ = 0;
};

// The window's clock, rounded and written down frame by frame.
class RecordingClock final : public engine::Clock {
 public:
  RecordingClock(std::unique_ptr<engine::Clock> inner, Recorder& recorder)
      : inner_(std::move(inner)), recorder_(recorder) {}
  double NextFrameSeconds() override { return recorder_.Frame(inner_->NextFrameSeconds()); }

 private:
  std::unique_ptr<engine::Clock> inner_;
  Recorder& recorder_;
};

}  // namespace driver
