/*
 * Ties a folder on disk to an object's lifetime: the constructor either leaves path_ naming a
 * folder it made or throws, so the destructor never runs without one.
 */
#include "system/TempFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace engine {

TempFolder::TempFolder(std::string_view prefix) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
  if (ec)
    throw std::runtime_error("cannot make a temporary folder: the temp folder (TMPDIR) is unusable: " + ec.message());
  // mkdtemp needs the six X at the end and overwrites them in place, so path_ is set only
  // afterwards.
  std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp makes the folder 0700 and never reuses one that is there.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary folder in " + parent.string() + ": " + std::strerror(errno));
  path_ = pattern;
}

TempFolder::~TempFolder() {
  if (kept_) return;
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace engine
