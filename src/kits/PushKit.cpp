/*
 * Asks the player once for permission to send notifications and remembers the answer in a file.
 * The constructor loads an earlier answer; StartInit, Settings and EndInit then run in that order,
 * and EndInit may raise the question. While it is open, pending_ is set and responses collect
 * until Answer settles them all. Answers and opened notifications reach the game's callbacks
 * through Pump, whereas the "init" and "asked" notices go out at once.
 */
#include "kits/PushKit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "system/DataDir.h"
#include "system/Log.h"
#include "system/Resources.h"

namespace engine {

namespace fs = std::filesystem;

PushKit::PushKit(const fs::path& folder) : file_(folder.empty() ? fs::path() : folder / kFileName) { Load(); }

namespace {

// The answer is a few bytes; anything much longer is not one, and is not read whole.
constexpr std::size_t kMaxAnswerBytes = 4096;

}  // namespace

void PushKit::Load() {
  if (file_.empty()) return;
  // Never through a link (a planted one could make the game read, or wait on, any file).
  std::string error;
  const int fd = DataDir::OpenForReading(file_, error);
  if (fd < 0) {
    // No file is the normal first run and passes silently.
    if (errno != ENOENT)
      Log::Warning("push kit: cannot read " + file_.string() + " (" + error + "); the permission will be asked again");
    return;
  }
  std::string text;
  char buffer[1024];
  // Each read adds at most 1024 bytes, so the text stops growing by 5120, enough to show that it
  // is over the limit. Interrupted reads are retried.
  for (ssize_t n; text.size() <= kMaxAnswerBytes && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Stays null when the text is too long or does not parse, which leads to the warning below.
  nlohmann::ordered_json j;
  if (text.size() <= kMaxAnswerBytes) {
    try {
      j = Resources::ParseJson(text, file_.string());
    } catch (const std::runtime_error&) {
    }
  }
  if (j.is_object() && j.contains("allowed") && j["allowed"].is_boolean()) {
    remembered_ = j["allowed"].get<bool>();
    return;
  }
  // A damaged answer is no answer: the player is simply asked again.
  Log::Warning("push kit: " + file_.string() + " is not a remembered answer; the permission will be asked again");
}

void PushKit::Remember(bool allowed) {
  // Set before any file work, so the answer holds for this run even if saving fails.
  remembered_ = allowed;
  if (file_.empty()) return;
  // Written beside and renamed over, so a crash never leaves half an answer.
  const fs::path temp = file_.string() + ".tmp";
  std::string error;
  // Written through the descriptor that was checked: opening the name again could meet a link.
  const int fd = DataDir::OpenPrivateFile(temp, O_WRONLY | O_CREAT | O_TRUNC, error);
  bool ok = fd >= 0;
  if (ok) {
    const std::string line = nlohmann::json{{"allowed", allowed}}.dump() + '\n';
    // A short write counts as failure, so a cut-off line is never renamed over the earlier answer.
    ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (!ok) error = std::strerror(errno);
    ::close(fd);
  }
  std::error_code ec;
  if (ok) fs::rename(temp, file_, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    Log::Warning("push kit: cannot remember the answer in " + file_.string() + " (" + (ok ? ec.message() : error) +
                 "); it will be asked again next time");
  }
}

void PushKit::StartInit(const std::string& appId) {
  appId_ = appId;
  initStarted_ = true;
}

void PushKit::HandleNotificationOpened(std::function<void(const PushNotification&)> handler) {
  opened_ = std::move(handler);
}

void PushKit::Settings(const PushSettings& settings) { settings_ = settings; }

void PushKit::EndInit() {
  if (!initStarted_) {
    Log::Warning("push kit: EndInit without StartInit; ignored");
    return;
  }
  initialised_ = true;
  notices_.Invoke(PushNotice{"init", std::nullopt});
  // The settings are read only here, so autoPrompt must be set before EndInit. A remembered answer
  // or an open question prevents a second prompt.
  if (settings_.autoPrompt && !remembered_ && !pending_) Ask();
}

void PushKit::InFocusDisplaying(PushDisplay display) { display_ = display; }

void PushKit::PromptForPushNotificationsWithUserResponse(std::function<void(bool accepted)> response) {
  if (!initialised_) {
    Log::Warning("push kit: permission asked before initialisation; ignored");
    return;
  }
  if (remembered_) {
    const bool allowed = *remembered_;
    // Even a known answer waits for Pump, so the response never runs inside the caller's own call.
    queue_.push_back([this, allowed, response = std::move(response)] {
      notices_.Invoke(PushNotice{"answer", allowed});
      if (response) response(allowed);
    });
    return;
  }
  // Stored before asking, so a listener that answers directly from the "asked" notice still
  // reaches this response. Requests made while the question is open share its answer.
  responses_.push_back(std::move(response));
  if (!pending_) Ask();
}

void PushKit::Ask() {
  pending_ = true;
  notices_.Invoke(PushNotice{"asked", std::nullopt});
}

bool PushKit::Answer(bool allowed) {
  if (!pending_) return false;
  pending_ = false;
  Remember(allowed);
  std::deque<std::function<void(bool)>> waiting;
  // Emptied now, so a request made before the next Pump is not added to this batch; it gets its
  // own reply from the remembered answer.
  waiting.swap(responses_);
  queue_.push_back([this, allowed, waiting = std::move(waiting)] {
    notices_.Invoke(PushNotice{"answer", allowed});
    for (const auto& response : waiting)
      if (response) response(allowed);
  });
  return true;
}

void PushKit::OpenNotification(const PushNotification& notification) {
  queue_.push_back([this, notification] {
    // The handler is looked up at delivery, so one registered after this call but before the Pump
    // still receives the notification.
    if (opened_) opened_(notification);
  });
}

void PushKit::Pump() {
  if (queue_.empty()) return;  // the usual frame: not even an empty deque to make
  std::deque<std::function<void()>> due;
  // Taking the whole queue first lets callbacks queue more work without disturbing this loop; that
  // work waits for the next Pump.
  due.swap(queue_);
  for (const auto& call : due) {
    try {
      call();
    } catch (const std::exception& e) {
      Log::Error(std::string("push kit: a callback failed: ") + e.what());
    } catch (...) {
      Log::Error("push kit: a callback failed");
    }
  }
}

}  // namespace engine
