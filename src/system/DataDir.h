#pragma once
// Where the player's data lives (preference store, device id, log, analytics files), and how
// files are made there: private to the player, and never through a symbolic link, so nobody who
// can plant a link in the folder can make the game write (or chmod) some other file.

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class DataDir {
 public:
  // First that is given: `override` (the driver's --data-dir), $BENDSHOT_DATA_DIR,
  // $XDG_DATA_HOME/bendshot, $HOME/.local/share/bendshot. Empty values count as unset, and a
  // relative XDG_DATA_HOME is ignored as the XDG rules ask. Nothing is created here.
  static std::filesystem::path Resolve(std::optional<std::filesystem::path> override = std::nullopt);

  // The user's data home of the XDG rules: an absolute $XDG_DATA_HOME, else
  // $HOME/.local/share (the password database's home when HOME is unset).
  static std::filesystem::path XdgDataHome();

  // Creates `dir` and any missing parents with mode 0700, whatever the umask. Folders that are
  // already there keep their mode. False with the reason in `error`.
  static bool CreateFolder(const std::filesystem::path& dir, std::string& error);

  // Creates `dir` as CreateFolder does and returns its real path. A home or data folder reached
  // through links (common on managed machines) is the player's choice; resolving it once leaves
  // only each file's own name to refuse as a link. Nullopt with the reason in `error`.
  static std::optional<std::filesystem::path> CreateResolved(const std::filesystem::path& dir, std::string& error);

  // Opens `file` with `flags` (O_WRONLY, O_RDWR, plus O_APPEND/O_CREAT as wanted) without
  // following a symbolic link in its place, and sets its mode to 0600 whatever the umask or the
  // mode it was found with. Only regular files are opened. Returns the descriptor (close-on-exec),
  // or -1 with the reason in `error`; a link is refused as such.
  static int OpenPrivateFile(const std::filesystem::path& file, int flags, std::string& error);

  // Opens `file` for reading without following a symbolic link in its place and without
  // waiting on a FIFO; only a regular file is opened. The descriptor (close-on-exec), or -1 with
  // the reason in `error` (errno is ENOENT when there is no such file).
  static int OpenForReading(const std::filesystem::path& file, std::string& error);

  // The player's files are theirs alone: creates `file` if missing (contents kept) and sets its
  // mode to 0600. False with the reason in `error` when it cannot be opened for writing.
  static bool EnsurePrivateFile(const std::filesystem::path& file, std::string& error);

  // True when `path` itself is a symbolic link (a missing path is not).
  static bool IsSymlink(const std::filesystem::path& path);

  // Why `path` is not a regular file the game may use, in words for a person ("it is a
  // folder", "it is a FIFO", ...): the link, the folder or the FIFO named as such. Nullopt for a
  // regular file; "there is no such file" when nothing is there.
  static std::optional<std::string> NotAPlainFile(const std::filesystem::path& path);
};

// One game per data folder: two would each write their own progress over the other's. The
// lock is an flock on bendshot.lock in the folder, held for the run; the kernel lets go of it
// when the process ends however it ends, so a crash or a kill leaves no stale lock. The empty
// file stays: removing it could let a third game lock a new file while the second still holds
// the old one.
class DataFolderLock {
 public:
  // "<product>.lock": "bendshot.lock".
  static std::string FileName();

  // Tries once, without waiting, on `folder` (made and resolved by the caller).
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // Another process holds it: another game is running on this folder.
  bool InUse() const { return inUse_; }
  // Why it is not held.
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  bool inUse_ = false;
  std::string error_;
};

}  // namespace engine
