#pragma once
// A private folder of one's own under the system temp folder ($TMPDIR, else /tmp), removed
// with everything in it when the object goes, unless the owner decides to keep it (a failed
// run's files left for a person to read). The caller names it by a prefix, so the folder says
// whose it is and nothing here knows the product.

#include <filesystem>
#include <string_view>

namespace engine {

class TempFolder {
 public:
  // Makes <temp>/<prefix>-XXXXXX with a fresh random suffix and mode 0700, so no other user can
  // read it or plant files in it. Throws std::runtime_error with the reason when it cannot.
  explicit TempFolder(std::string_view prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

  // The folder and what is in it outlive this object.
  void Keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace engine
