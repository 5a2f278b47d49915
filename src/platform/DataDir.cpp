#include "platform/DataDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {
namespace {

std::optional<std::filesystem::path> Env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

std::filesystem::path HomeDir() {
  if (auto home = Env("HOME")) return *home;
  // Services and some sandboxes run without HOME; the password database still knows it.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
    return entry->pw_dir;
  return std::filesystem::current_path();
}

}  // namespace

std::filesystem::path DataDir::Resolve(std::optional<std::filesystem::path> override) {
  if (override && !override->empty()) return *override;
  if (auto dir = Env("BENDSHOT_DATA_DIR")) return *dir;
  return XdgDataHome() / "bendshot";
}

std::filesystem::path DataDir::XdgDataHome() {
  if (auto xdg = Env("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return *xdg;
  return HomeDir() / ".local" / "share";
}

bool DataDir::EnsurePrivateFile(const std::filesystem::path& file, std::string& error) {
  // O_CREAT with 0600 leaves no moment where the new file is readable by others; fchmod fixes
  // a file that was already there with a looser mode.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool ok = ::fchmod(fd, 0600) == 0;
  if (!ok) error = std::strerror(errno);
  ::close(fd);
  return ok;
}

}  // namespace engine
