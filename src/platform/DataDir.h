#pragma once
// Where the player's data lives (preference store, device id, analytics files).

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

  // The player's files are theirs alone: creates `file` if missing (contents kept) and sets its
  // mode to 0600. False with the reason in `error` when it cannot be opened for writing.
  static bool EnsurePrivateFile(const std::filesystem::path& file, std::string& error);
};

}  // namespace engine
