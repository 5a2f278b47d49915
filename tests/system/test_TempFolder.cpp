// A temporary folder is the owner's alone, goes with everything in it, and stays only when kept.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <stdexcept>

#include "support/FileMode.h"
#include "support/TempDir.h"
#include "system/TempFolder.h"

using engine::TempFolder;
using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

using testing_support::FileMode;

namespace {

// Each test points TMPDIR at a directory of its own, then builds TempFolder objects and looks at
// the result on disk. The variable has to be set first, because the folder's parent is taken from
// it. Between them the tests cover name and mode, removal at the end of scope unless Keep was
// called, and the error thrown on failure.
TEST(TempFolder, IsAPrivateFreshFolderNamedByItsPrefixUnderTheTempFolder) {
  TempDir tmp;
  ScopedEnv env("TMPDIR", tmp.Path().c_str());
  TempFolder a("bendshot-unit");
  TempFolder b("bendshot-unit");
  EXPECT_EQ(a.Path().parent_path(), tmp.Path());
  EXPECT_TRUE(a.Path().filename().string().starts_with("bendshot-unit-")) << a.Path();
  EXPECT_TRUE(fs::is_directory(a.Path()));
  EXPECT_EQ(FileMode(a.Path()), 0700u);
  EXPECT_NE(a.Path(), b.Path());
  EXPECT_EQ(a / "x", a.Path() / "x");
}

TEST(TempFolder, GoesWithEverythingInItUnlessKept) {
  TempDir tmp;
  ScopedEnv env("TMPDIR", tmp.Path().c_str());
  // Declared outside the blocks so the paths outlive the folders and can be checked after the
  // destructors ran.
  fs::path removed, kept;
  {
    TempFolder folder("gone");
    removed = folder.Path();
    fs::create_directories(folder / "deep" / "er");
    // The unnamed stream closes at the end of this statement, so removal meets a finished file two
    // levels down.
    std::ofstream(folder / "deep" / "er" / "file") << "data";
  }
  EXPECT_FALSE(fs::exists(removed));
  {
    TempFolder folder("kept");
    kept = folder.Path();
    std::ofstream(folder / "report") << "why it failed";
    folder.Keep();
  }
  EXPECT_TRUE(fs::exists(kept / "report"));
}

TEST(TempFolder, SaysWhyWhenItCannotBeMade) {
  TempDir tmp;
  const std::string missing = (tmp / "gone").string();
  const struct {
    std::string tmpdir, prefix, says;
  } cases[] = {
      {tmp.Path().string(), "no-such-folder/x", tmp.Path().string()},  // the folder itself cannot be made
      {missing, "x", "TMPDIR"},                                        // the temp folder is not there
  };
  // The slash in the first prefix asks for a parent, no-such-folder, that tmp does not contain.
  for (const auto& c : cases) {
    ScopedEnv env("TMPDIR", c.tmpdir.c_str());
    std::optional<TempFolder> folder;
    try {
      folder.emplace(c.prefix);
      // Reached only if the constructor did not throw.
      ADD_FAILURE() << "made " << folder->Path();
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("cannot make a temporary folder"), std::string::npos) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_NE(what.find("No such file"), std::string::npos) << what;
    }
  }
}

}  // namespace
