/*
 * Callers append lines to a shared buffer under the mutex, and one writer thread swaps that buffer
 * out and writes it with the lock released, so a slow file delays only the writer. Close sets a
 * flag that refuses further lines, then waits for the writer to empty what is left.
 */
#include "promo/AccessLog.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "system/Crypto.h"

namespace promo {

AccessLog::AccessLog(std::FILE* out) : out_(out) { Start(); }

AccessLog::AccessLog(const std::string& path) {
  // The log holds client addresses: never follow a link planted in its place, and make a file
  // that was there before private too (0600 applies only to a file this call creates).
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || ::fchmod(fd, 0600) != 0 || !(out_ = ::fdopen(fd, "a"))) {
    // Saved first, because close() may overwrite errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot open the access log " + path + ": " +
                             (error == ELOOP ? std::string("it is a symbolic link") : std::strerror(error)));
  }
  owned_ = true;
  Start();
}

void AccessLog::Start() {
  key_.resize(32);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key_.data()), static_cast<int>(key_.size())) != 1)
    throw std::runtime_error("the cryptographic random source failed");
  // Started last, once out_ and the key are set.
  writer_ = std::thread([this] { Run(); });
}

AccessLog::~AccessLog() {
  // The writer must have ended before out_ is closed, as it may still be writing to it.
  Close();
  if (owned_ && out_) std::fclose(out_);
}

void AccessLog::Write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (closing_) return;
  buffer_.append(line);
  buffer_.push_back('\n');
  if (buffer_.size() > (64u << 10)) wake_.notify_one();
}

void AccessLog::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, std::chrono::milliseconds(200), [&] { return closing_ || buffer_.size() > (64u << 10); });
    std::string chunk;
    chunk.swap(buffer_);
    // Read under the same lock as the swap: if closing starts during the write below, last is
    // still false and another round takes the lines added meanwhile.
    const bool last = closing_;
    lock.unlock();
    if (!chunk.empty()) {
      std::fwrite(chunk.data(), 1, chunk.size(), out_);
      std::fflush(out_);
    }
    lock.lock();
    if (last && buffer_.empty()) return;
  }
}

void AccessLog::Close() {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
  }
  wake_.notify_one();
  if (writer_.joinable()) writer_.join();
}

std::string AccessLog::Pseudonym(std::string_view player) const {
  const auto mac = engine::HmacSha256(engine::AsBytes(key_), player);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Four bytes of the digest give eight digits, high half first: 0xa7 becomes "a7".
  for (int i = 0; i < 4; ++i) {
    out.push_back(kHex[mac[i] >> 4]);
    out.push_back(kHex[mac[i] & 15]);
  }
  return out;
}

}  // namespace promo
