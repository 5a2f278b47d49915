#pragma once
// The permission bits of a file or folder as it is (a link itself, never its target), for tests
// that check what the game makes private.

#include <sys/stat.h>

#include <filesystem>

namespace testing_support {

// 0 when there is nothing at `path`.
inline unsigned FileMode(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

}  // namespace testing_support
