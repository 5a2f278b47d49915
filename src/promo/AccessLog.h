#pragma once
// The service's access log: one line a request, written by a background thread so answering
// never waits on the terminal or the disk. Lines are flushed at least every 200 ms and when
// the log is closed (shutdown loses none).
//
// Players appear only as a pseudonym: a keyed digest whose key is drawn at start, so one run's
// lines can be followed for one player but the name cannot be read back from the log (a
// plain digest of "Guest_1a2b3" could be found by trying every guest name).

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace promo {

class AccessLog {
 public:
  // `out` is not owned (stderr); or a file appended to (created with mode 0600).
  explicit AccessLog(std::FILE* out);
  explicit AccessLog(const std::string& path);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  void Write(std::string_view line);
  // Writes what is buffered and stops the writer; later lines are dropped.
  void Close();

  // 8 hex digits standing for `player` in this run's lines.
  std::string Pseudonym(std::string_view player) const;

 private:
  void Start();
  void Run();

  std::FILE* out_ = nullptr;
  bool owned_ = false;
  std::string key_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string buffer_;
  bool closing_ = false;
  std::thread writer_;
};

}  // namespace promo
