/*
 * Turns each message into one escaped line and hands it to every enabled sink. Info, Warning and
 * Error all go through Write, which holds one mutex while it serves standard error, the file and
 * the capture, then releases it and calls the listeners. The setters change the same shared state
 * under that mutex, so a new setting applies from the next line written.
 */
#include "system/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "system/DataDir.h"
#include "system/TextEscape.h"

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;  // sinks may be written from a worker thread (e.g. an HTTP callback)
  bool toStderr = true;
  bool capture = true;
  LogLevel stderrLevel = LogLevel::Info;
  std::deque<LogLine> captured;
  std::FILE* file = nullptr;
};

// Built on first use, so code that logs during static initialization finds it ready.
LogState& State() {
  static LogState state;
  return state;
}

std::string EscapeNul(std::string text) {
  // The search resumes past the four characters just put in: for "a\0b" the NUL at 1 becomes four
  // characters and the next search starts at 5, on the 'b'.
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 4))
    text.replace(at, 1, "\\x00");
  return text;
}

}  // namespace

std::string_view Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view raw) {
  // Lines often quote stored or outside text; every sink gets valid UTF-8.
  LogLine line{level, EscapeNul(EscapeInvalidUtf8(raw))};
  const std::string_view text = line.text;
  {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Set before the line is copied into the capture, so captured lines and listeners both carry
    // it.
    line.onStderr = s.toStderr && level >= s.stderrLevel;
    if (line.onStderr) fmt::print(stderr, "{}: {}\n", LevelName(level), text);
    if (s.file) {
      const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
      fmt::print(s.file, "{:%Y-%m-%dT%H:%M:%SZ} {}: {}\n", fmt::gmtime(now), LevelName(level), text);
      std::fflush(s.file);  // a crash right after must not lose the line that explains it
    }
    if (s.capture) {
      // At 10000 lines the oldest goes first, so the push brings the count back to 10000.
      if (s.captured.size() >= kCaptureLimit) s.captured.pop_front();
      // Copied, not moved: `text` views this line's string and the listeners still receive it.
      s.captured.push_back(line);
    }
  }
  // Outside the lock: a listener may log in turn.
  Listeners().Invoke(line);
}

void Log::SetStderrLevel(LogLevel level) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.stderrLevel = level;
}

void Log::SetStderr(bool enabled) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.toStderr = enabled;
}

bool Log::OpenFile(const std::filesystem::path& path) {
  // Private and never through a link: the log may say more about the player than they want shown.
  std::string error;
  const int fd = DataDir::OpenPrivateFile(path, O_WRONLY | O_APPEND | O_CREAT, error);
  std::FILE* opened = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
  if (!opened) {
    if (fd >= 0) {
      // Read before close, which may overwrite errno. A failed fdopen leaves the descriptor for us
      // to close.
      error = std::strerror(errno);
      ::close(fd);
    }
    // Must run without the lock, because Write takes the same non-recursive mutex.
    Warning(fmt::format("cannot open log file {}: {}", path.string(), error));
    return false;
  }
  std::FILE* previous = nullptr;
  {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    previous = s.file;
    s.file = opened;
  }
  // Writers use the file only under the lock, so after the swap none can still hold the old one.
  if (previous) std::fclose(previous);
  return true;
}

void Log::CloseFile() {
  std::FILE* previous = nullptr;
  {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    previous = s.file;
    s.file = nullptr;
  }
  if (previous) std::fclose(previous);
}

// Turning capture off keeps the lines already held; ClearCapture drops them.
void Log::SetCapture(bool enabled) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.capture = enabled;
}

std::vector<LogLine> Log::Captured() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return {s.captured.begin(), s.captured.end()};
}

void Log::ClearCapture() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.captured.clear();
}

CallbackList<const LogLine&>& Log::Listeners() {
  static CallbackList<const LogLine&> listeners;
  return listeners;
}

}  // namespace engine
