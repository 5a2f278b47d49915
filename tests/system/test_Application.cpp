/*
 * Checks how Application derives the device id, finds the product name and filters the addresses
 * it opens, and how DataDir picks the data folder. The id tests pass in their own machine-id files
 * and data folder, so a hashed id, a generated one and a damaged file can each be set up by hand.
 * The address and folder tests are tables of cases run through one body. The opener and the
 * environment are shared by the process, so those tests clear or restore them.
 */
#include "system/Application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "system/DataDir.h"
#include "system/Log.h"
#include "system/Settings.h"

using engine::Application;
using engine::DataDir;
using engine::Log;
using engine::Settings;
using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";

// regex_match needs the whole string to fit, so 39 or 41 digits, capitals or a trailing newline
// fail.
bool LooksLikeId(const std::string& id) { return std::regex_match(id, std::regex("[0-9a-f]{40}")); }

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    Log::ClearCapture();
  }
  void TearDown() override { Log::SetStderr(true); }
  TempDir dir_;
};

TEST_F(ApplicationTest, IdIsAKeyedHashOfTheMachineIdNotTheIdItself) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the id
  // is asked for.
  std::ofstream(dir_ / "machine-id") << kMachineId << "\n";
  const std::vector<fs::path> files{dir_ / "machine-id"};
  const std::string id = Application::DeviceIdentifier("Bendshot", files, dir_ / "data");
  // HMAC-SHA256(key "Bendshot", "0123...cdef") from the openssl command line, first 40 digits.
  EXPECT_EQ(id, "218459cd41fa0a67994886a8e0abb2f26d28faa6");
  EXPECT_EQ(Application::DeviceIdentifier("Bendshot", files, dir_ / "data"), id);
  // The product name is the key, so the same machine gives unrelated ids to two products.
  EXPECT_EQ(Application::DeviceIdentifier("Other", files, dir_ / "data"), "52c11dd518974a14f5e7fc0d17ec2df1a64cae60");
  EXPECT_FALSE(fs::exists(dir_ / "data" / "device-id")) << "a machine with an id needs no file";
}

TEST_F(ApplicationTest, MissingOrEmptyMachineIdFilesAreSkipped) {
  // A lone newline counts as empty. The next file has no newline and yet yields the same id as the
  // one written with it above, so line ends are not hashed.
  std::ofstream(dir_ / "empty") << "\n";
  std::ofstream(dir_ / "second") << kMachineId;
  const std::string id =
      Application::DeviceIdentifier("Bendshot", {dir_ / "absent", dir_ / "empty", dir_ / "second"}, dir_ / "data");
  EXPECT_EQ(id, "218459cd41fa0a67994886a8e0abb2f26d28faa6");
}

TEST_F(ApplicationTest, WithoutMachineIdARandomIdIsKeptPrivatelyInTheDataFolder) {
  const fs::path data = dir_ / "data";
  const std::string id = Application::DeviceIdentifier("Bendshot", {dir_ / "absent"}, data);
  EXPECT_TRUE(LooksLikeId(id)) << id;
  struct stat st {};
  ASSERT_EQ(::stat((data / "device-id").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission and special bits, so 0600 means
  // owner read and write with nothing else set.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Application::DeviceIdentifier("Bendshot", {dir_ / "absent"}, data), id) << "kept across runs";

  const std::string elsewhere = Application::DeviceIdentifier("Bendshot", {}, dir_ / "other");
  EXPECT_NE(elsewhere, id) << "random, not derived from anything shared";

  // Text that is not an id is replaced by a new random one, which is also stored: the last call
  // must return the same id again.
  std::ofstream(data / "device-id", std::ios::trunc) << "not an id";
  const std::string replaced = Application::DeviceIdentifier("Bendshot", {}, data);
  EXPECT_TRUE(LooksLikeId(replaced));
  EXPECT_NE(replaced, id);
  EXPECT_EQ(Application::DeviceIdentifier("Bendshot", {}, data), replaced);
}

TEST_F(ApplicationTest, ThisMachinesIdIsStableAndHidesTheRawId) {
  // On a machine without an id the generated file then lands in the temp folder, not in the user's
  // data.
  Application::SetDataDir(dir_.Path());
  const std::string id = Application::deviceUniqueIdentifier();
  EXPECT_TRUE(LooksLikeId(id)) << id;
  EXPECT_EQ(Application::deviceUniqueIdentifier(), id);
  std::ifstream in("/etc/machine-id");
  std::string raw;
  // Where the file is missing or empty the read fails and this check is skipped. Otherwise the
  // first 16 characters of the raw id must not appear in the result.
  if (in >> raw) {
    EXPECT_EQ(id.find(raw.substr(0, 16)), std::string::npos);
  }
}

TEST_F(ApplicationTest, ProductNameComesFromTheBuildSettings) {
  Settings::SetGlobal(Settings::Parse(R"({ "product_name": { "value": "Bendshot Beta" } })", "test.json"));
  EXPECT_EQ(Application::productName(), "Bendshot Beta");
  // Settings without a product name fall back to "Bendshot"; the asset settings loaded next are
  // what stays global after this test.
  Settings::SetGlobal(Settings());
  EXPECT_EQ(Application::productName(), "Bendshot");
  Settings::SetGlobal(Settings::LoadFromAssets());
  EXPECT_EQ(Application::productName(), "Bendshot");
  EXPECT_EQ(Application::version(), PLATFORM_PRODUCT_VERSION);
}

struct UrlCase {
  const char* url;
  bool opened;
};
// GoogleTest finds this by argument-dependent lookup and shows the address in a failure instead of
// raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << '"' << c.url << '"'; }

class ApplicationUrlTest : public ApplicationTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(ApplicationUrlTest, OnlyWebAddressesReachTheOpener) {
  std::vector<std::string> opened;
  Application::SetUrlOpener([&](const std::string& url) { opened.push_back(url); });
  const UrlCase& c = GetParam();
  EXPECT_EQ(Application::OpenURL(c.url), c.opened);
  // The opener holds a reference to the local vector, so it is removed before that goes out of
  // scope.
  Application::SetUrlOpener({});
  if (c.opened) {
    EXPECT_EQ(opened, std::vector<std::string>{c.url});
    EXPECT_TRUE(Log::Captured().empty());
  } else {
    EXPECT_TRUE(opened.empty());
    // ASSERT rather than EXPECT, since the next line indexes the first entry.
    ASSERT_EQ(Log::Captured().size(), 1u) << "a refusal is logged";
    EXPECT_EQ(Log::Captured()[0].level, engine::LogLevel::Warning);
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ApplicationUrlTest,
                         ::testing::Values(UrlCase{"http://bendshot.example.net", true},
                                           UrlCase{"https://bendshot.example.net/store?item=1", true},
                                           UrlCase{"HTTPS://bendshot.example.net", true},
                                           UrlCase{"file:///etc/passwd", false}, UrlCase{"javascript:alert(1)", false},
                                           UrlCase{"; rm -rf /", false}, UrlCase{"", false}, UrlCase{"https://", false},
                                           UrlCase{"ftp://bendshot.example.net", false},
                                           UrlCase{" https://bendshot.example.net", false},
                                           UrlCase{"httpsx://bendshot.example.net", false}));

// DataDir decides where the device id and the preference store live.
struct DataDirCase {
  const char* name;
  // A null pointer in this or the next three fields means the source is not set at all, as opposed
  // to set to an empty string.
  const char* override;
  const char* bendshot;
  const char* xdg;
  const char* home;
  const char* expected;
};
void PrintTo(const DataDirCase& c, std::ostream* os) { *os << c.name; }

class DataDirTest : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DataDirTest, ResolvesInOrder) {
  const DataDirCase& c = GetParam();
  ScopedEnv a("BENDSHOT_DATA_DIR", c.bendshot), b("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
  // An empty override becomes an optional holding an empty path, not nullopt, so Resolve has to
  // pass over that as well.
  const auto override = c.override ? std::optional<fs::path>(c.override) : std::nullopt;
  EXPECT_EQ(DataDir::Resolve(override), fs::path(c.expected));
}

// The override and BENDSHOT_DATA_DIR are used as they are, while XDG_DATA_HOME gets "/bendshot"
// appended: "/xdg" gives "/xdg/bendshot". Case names become part of the test names, so they keep
// to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sources, DataDirTest,
    ::testing::Values(DataDirCase{"override", "/cli", "/env", "/xdg", "/home/p", "/cli"},
                      DataDirCase{"env", nullptr, "/env", "/xdg", "/home/p", "/env"},
                      DataDirCase{"xdg", nullptr, nullptr, "/xdg", "/home/p", "/xdg/bendshot"},
                      DataDirCase{"home", nullptr, nullptr, nullptr, "/home/p", "/home/p/.local/share/bendshot"},
                      DataDirCase{"empty_values_are_unset", "", "", "", "/home/p", "/home/p/.local/share/bendshot"},
                      DataDirCase{"relative_xdg_ignored", nullptr, nullptr, "rel", "/home/p",
                                  "/home/p/.local/share/bendshot"}),
    [](const ::testing::TestParamInfo<DataDirCase>& info) { return std::string(info.param.name); });

}  // namespace
