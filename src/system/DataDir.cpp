#include "system/DataDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "system/Product.h"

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
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
  return std::filesystem::current_path();
}

constexpr const char* kLinkRefused = "it is a symbolic link, and the game does not follow links in its data folder";

// In words for a person: a support answer starts from what the thing in the way is.
std::string NotRegular(mode_t mode) {
  if (S_ISLNK(mode)) return kLinkRefused;
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a FIFO (a named pipe), not a file";
  return "it is not a regular file";
}

// O_NONBLOCK keeps a planted FIFO from hanging the open; it changes nothing for a regular file.
int OpenRegular(const std::filesystem::path& file, int flags, std::string& error) {
  const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    const int err = errno;
    error = err == ELOOP ? kLinkRefused : std::strerror(err);
    errno = err;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = NotRegular(st.st_mode);
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

std::filesystem::path DataDir::Resolve(std::optional<std::filesystem::path> override) {
  if (override && !override->empty()) return *override;
  if (auto dir = Env(product::EnvName("DATA_DIR").c_str())) return *dir;
  return XdgDataHome() / std::string(product::kId);
}

std::filesystem::path DataDir::XdgDataHome() {
  if (auto xdg = Env("XDG_DATA_HOME"); xdg && xdg->is_absolute()) return *xdg;
  return HomeDir() / ".local" / "share";
}

bool DataDir::CreateFolder(const std::filesystem::path& dir, std::string& error) {
  // Missing folders from the top down; mkdir's mode is cut by the umask, so chmod follows.
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  for (std::filesystem::path p = dir; !p.empty() && !std::filesystem::exists(std::filesystem::symlink_status(p, ec));
       p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
    ::chmod(it->c_str(), 0700);
  }
  if (!std::filesystem::is_directory(dir, ec)) {
    error = "not a folder";
    return false;
  }
  return true;
}

std::optional<std::filesystem::path> DataDir::CreateResolved(const std::filesystem::path& dir, std::string& error) {
  if (!CreateFolder(dir, error)) return std::nullopt;
  char* real = ::realpath(dir.c_str(), nullptr);
  if (!real) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::filesystem::path resolved(real);
  std::free(real);
  return resolved;
}

int DataDir::OpenForReading(const std::filesystem::path& file, std::string& error) {
  return OpenRegular(file, O_RDONLY, error);
}

int DataDir::OpenPrivateFile(const std::filesystem::path& file, int flags, std::string& error) {
  // O_CREAT with 0600 leaves no moment where a new file is readable by others; fchmod fixes a
  // file that was already there with a looser mode.
  const int fd = OpenRegular(file, flags, error);
  if (fd < 0) return -1;
  if (::fchmod(fd, 0600) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool DataDir::EnsurePrivateFile(const std::filesystem::path& file, std::string& error) {
  const int fd = OpenPrivateFile(file, O_RDWR | O_CREAT, error);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool DataDir::IsSymlink(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::string> DataDir::NotAPlainFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "there is no such file" : std::strerror(errno);
  if (S_ISREG(st.st_mode)) return std::nullopt;
  return NotRegular(st.st_mode);
}

std::string DataFolderLock::FileName() { return std::string(product::kId) + ".lock"; }

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / FileName();
  // Read-only is enough for flock on a local disk; a lock file left by the folder's owner may
  // be all a read-only run can open.
  int fd = OpenRegular(file, O_RDWR | O_CREAT, error_);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = OpenRegular(file, O_RDONLY, error_);
  if (fd < 0) {
    error_ = fmt::format("cannot open {}: {}", file.string(), error_);
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    inUse_ = errno == EWOULDBLOCK;
    error_ = inUse_ ? "another game holds it" : fmt::format("cannot lock {}: {}", file.string(), std::strerror(errno));
    ::close(fd);
    return;
  }
  fd_ = fd;
  error_.clear();
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

}  // namespace engine
