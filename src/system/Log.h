#pragma once
// The game's log. Every message goes to standard error, an optional log file, an in-memory
// capture (tests read it) and the listeners (the headless driver puts lines in its trace).
// Only the file gets a timestamp: traces must come out byte-identical between runs.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "system/CallbackList.h"

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
  bool onStderr = false;  // the line was printed on standard error (a person has seen it there)
};

class Log {
 public:
  // Capture keeps only the most recent lines so a long headless run cannot grow without end.
  static constexpr std::size_t kCaptureLimit = 10000;

  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  // Bytes that are not UTF-8, and NUL, are written as "\xNN" (see TextEscape.h): a NUL from a
  // stored value would cut the line short for every reader of C strings.
  static void Write(LogLevel level, std::string_view text);

  // "info", "warning", "error": the prefix used on standard error and in the file.
  static std::string_view LevelName(LogLevel level);

  static void SetStderr(bool enabled);
  // Lines below `level` stay off standard error (the file, the capture and listeners get all).
  static void SetStderrLevel(LogLevel level);

  // Appends to `path` (created if missing, mode 0600; a symbolic link in its place is refused).
  // On failure the other sinks get a warning and
  // false is returned; a file already open stays open.
  static bool OpenFile(const std::filesystem::path& path);
  static void CloseFile();

  static void SetCapture(bool enabled);
  static std::vector<LogLine> Captured();
  static void ClearCapture();

  static CallbackList<const LogLine&>& Listeners();
};

}  // namespace engine
