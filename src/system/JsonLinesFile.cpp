#include "system/JsonLinesFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "system/DataDir.h"
#include "system/Log.h"

namespace engine {
namespace {

// "2024-05-01T12:00:00.123Z": only the file carries wall-clock time, never a listener or trace.
std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return fmt::format("{}.{:03}Z", text, millis);
}

}  // namespace

JsonLinesFile::~JsonLinesFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool JsonLinesFile::Append(const nlohmann::ordered_json& fields) {
  if (path_.empty()) return false;

  nlohmann::ordered_json line;
  line["time"] = UtcNow();
  for (const auto& [key, value] : fields.items()) line[key] = value;
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';

  if (fd_ < 0) {
    std::string error;
    fd_ = DataDir::OpenPrivateFile(path_, O_WRONLY | O_APPEND | O_CREAT, error);
    if (fd_ < 0) {
      Failed(error);
      return false;
    }
  }
  const ssize_t written = ::write(fd_, text.data(), text.size());
  if (written != static_cast<ssize_t>(text.size())) {
    Failed(written < 0 ? std::strerror(errno) : "short write");
    // The next line opens the file again, in case it was the descriptor that went bad.
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  failureLogged_ = false;
  return true;
}

void JsonLinesFile::Failed(const std::string& reason) {
  // One line per failing stretch: a full disk must not flood the log with one line per event.
  if (failureLogged_) return;
  failureLogged_ = true;
  Log::Warning(fmt::format("cannot write {} ({}); events are not recorded there", path_.string(), reason));
}

}  // namespace engine
