/*
 * Checks how settings and resource files are read: which JSON is accepted, how an environment
 * variable overrides a file value, and what error messages may say. Text that is no settings
 * object makes Parse throw, while a single wrong entry is dropped and listed in Problems. The
 * resource tests build a small assets folder on disk, and the last tests feed text straight to
 * ParseJson. Environment variables, the log and Settings::Global belong to the whole process, so
 * the tests set them for a scope, clear them or put them back.
 */
#include "system/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "system/Log.h"
#include "system/Resources.h"

using engine::Log;
using engine::Resources;
using engine::Settings;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// The three entries differ in where a value can come from: server_url from file or environment,
// plain from the file alone as it names no variable, and cipher_key like server_url but secret.
constexpr const char* kSample = R"({
  "server_url": { "value": "https://file.example", "env": "BENDSHOT_TEST_SERVER" },
  "plain": { "value": "fixed" },
  "cipher_key": { "value": "TOPSECRET", "env": "BENDSHOT_TEST_KEY", "secret": true }
})";

TEST(SettingsTest, ShippedFileHasTheBuildSettings) {
  // Cleared so that the values below come from the shipped file; a variable exported in the
  // developer's shell would otherwise win.
  ScopedEnv a("BENDSHOT_SERVER_URL", nullptr), b("BENDSHOT_STORE_URL", nullptr), c("BENDSHOT_PRODUCT_NAME", nullptr);
  const Settings settings = Settings::LoadFromAssets();
  EXPECT_EQ(settings.Get("server_url"), "") << "no promo service until one is named";
  EXPECT_EQ(settings.Get("store_url"), "https://bendshot.example.net/store");
  EXPECT_EQ(settings.Get("product_name"), "Bendshot");
  // A setting added to the shipped file without an "env" name fails here.
  for (const auto& entry : settings.Entries()) EXPECT_FALSE(entry.env.empty()) << entry.name;
}

TEST(SettingsTest, EnvironmentOverridesTheFileWhenSet) {
  // Parsed once, before any variable is changed, so the checks below hold only if Get looks at the
  // environment on each call instead of at parse time.
  const Settings settings = Settings::Parse(kSample, "sample.json");
  {
    ScopedEnv unset("BENDSHOT_TEST_SERVER", nullptr);
    EXPECT_EQ(settings.Get("server_url"), "https://file.example");
  }
  {
    ScopedEnv set("BENDSHOT_TEST_SERVER", "http://127.0.0.1:8080");
    EXPECT_EQ(settings.Get("server_url"), "http://127.0.0.1:8080");
    EXPECT_NE(settings.Describe().find("server_url = http://127.0.0.1:8080 (from BENDSHOT_TEST_SERVER)"),
              std::string::npos);
  }
  {
    // Set but empty still counts as set: the result is the empty string, not the file's value.
    ScopedEnv empty("BENDSHOT_TEST_SERVER", "");
    EXPECT_EQ(settings.Get("server_url"), "");
  }
  EXPECT_EQ(settings.Get("plain"), "fixed");
  // An unknown name gives nullopt, which callers can tell apart from a setting whose value is
  // empty.
  EXPECT_EQ(settings.Get("nope"), std::nullopt);
  EXPECT_EQ(settings.GetOr("nope", "fallback"), "fallback");
  EXPECT_EQ(settings.GetOr("plain", "fallback"), "fixed");
}

TEST(SettingsTest, SecretsAreMarkedAndNeverDescribed) {
  const Settings settings = Settings::Parse(kSample, "sample.json");
  EXPECT_TRUE(settings.IsSecret("cipher_key"));
  EXPECT_FALSE(settings.IsSecret("server_url"));
  EXPECT_FALSE(settings.IsSecret("nope"));
  EXPECT_EQ(settings.Get("cipher_key"), "TOPSECRET");  // the game can still use it

  // The secret now has two values, one in the file and one in the environment, and neither may
  // show up in the description.
  ScopedEnv key("BENDSHOT_TEST_KEY", "ENVSECRET");
  ScopedEnv server("BENDSHOT_TEST_SERVER", nullptr);
  const std::string text = settings.Describe();
  // Compared whole, which also pins file order and the final newline. The "(from ...)" suffix
  // appears when the variable supplied the value, so server_url has none here although it names
  // one.
  EXPECT_EQ(text,
            "server_url = https://file.example\n"
            "plain = fixed\n"
            "cipher_key = (secret) (from BENDSHOT_TEST_KEY)\n");
}

// One row for both suites below. In the first, text is a whole file; in the second it is a single
// member named "k" that gets spliced between good ones. The name becomes part of the test name, so
// it must be unique within its suite and use letters, digits and underscores.
struct Malformed {
  const char* name;
  const char* text;
  const char* expected;  // fragment of the message
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Malformed. Without it a failing case would be printed as raw bytes.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

// A file that is not a settings object at all: nothing can be kept.
class SettingsMalformedFileTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(SettingsMalformedFileTest, MessageNamesTheFileButNoValue) {
  const Malformed& c = GetParam();
  try {
    Settings::Parse(c.text, "assets/settings.json");
    FAIL() << "accepted: " << c.text;
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    // rfind with position 0 can match only at the start, so this is a "starts with" check.
    EXPECT_EQ(message.rfind("assets/settings.json: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    // A JSON parser's own message can quote the text it last read, which in these inputs may be
    // the secret value.
    EXPECT_EQ(message.find("TOPSECRET"), std::string::npos) << "a secret leaked: " << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsMalformedFileTest,
    ::testing::Values(Malformed{"syntax", "{\n  \"key\": { \"value\": \"TOPSECRET, \"secret\": true }\n}",
                                "line 2, column"},
                      Malformed{"truncated", "{ \"a\": { \"value\": \"TOPSECRET\" }", "parse error"},
                      Malformed{"not_object", "[1, 2]", "must be a JSON object"},
                      Malformed{"number_overflow", R"({ "k": { "value": "TOPSECRET", "secret": 1e400 } })",
                                "assets/settings.json: k.secret: number out of range"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

// One wrong entry among good ones: only that setting is left out, named, and the rest are kept.
class SettingsWrongEntryTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(SettingsWrongEntryTest, LeavesOutOnlyThatSettingAndNamesIt) {
  const Malformed& c = GetParam();
  // The bad entry sits in the middle, so "before" shows that earlier entries survive and "after"
  // that reading goes on, with the env and secret fields still honoured.
  const std::string text = std::string(R"({ "before": { "value": "one" }, )") + c.text +
                           R"(, "after": { "value": "two", "env": "BENDSHOT_TEST_AFTER", "secret": true } })";
  ScopedEnv after("BENDSHOT_TEST_AFTER", nullptr);
  const Settings settings = Settings::Parse(text, "assets/settings.json");
  EXPECT_EQ(settings.Get("before"), "one");
  EXPECT_EQ(settings.Get("after"), "two");
  EXPECT_TRUE(settings.IsSecret("after"));
  EXPECT_EQ(settings.Get("k"), std::nullopt) << "a wrong setting is left out, so its default applies";
  EXPECT_EQ(settings.GetOr("k", "default"), "default");
  EXPECT_EQ(settings.Entries().size(), 2u);
  // ASSERT rather than EXPECT, because the next line indexes the first element.
  ASSERT_EQ(settings.Problems().size(), 1u);
  const std::string& message = settings.Problems()[0];
  EXPECT_EQ(message.rfind("assets/settings.json: setting \"k\": ", 0), 0u) << message;
  EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  EXPECT_EQ(message.find("TOPSECRET"), std::string::npos) << "a secret leaked: " << message;
}

// An unknown field such as "secrte" has to drop the entry: if it were ignored, the setting would
// load as not secret and Describe would print its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWrongEntryTest,
    ::testing::Values(
        Malformed{"entry_not_object", R"("k": "TOPSECRET")", "must be an object"},
        Malformed{"no_value", R"("k": { "env": "X" })", "missing \"value\""},
        Malformed{"value_number", R"("k": { "value": 8080 })", "\"value\" must be a string"},
        Malformed{"value_null", R"("k": { "value": null, "secret": true })", "\"value\" must be a string"},
        Malformed{"bad_env", R"("k": { "value": "TOPSECRET", "env": "NOT A NAME" })", "\"env\""},
        Malformed{"env_not_text", R"("k": { "value": "TOPSECRET", "env": ["X"] })", "\"env\""},
        Malformed{"secret_text", R"("k": { "value": "TOPSECRET", "secret": "yes" })", "\"secret\""},
        Malformed{"misspelt_secret", R"("k": { "value": "TOPSECRET", "secrte": true })", "unknown field \"secrte\""}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

// The game's own settings, one wrong field in them: the log names that setting, and every other
// setting (the catalog digest among them) still reads. Run in a fresh process, as the global
// settings load once per run.
TEST(SettingsDeathTest, OneWrongFieldInTheShippedFileLosesOnlyThatSetting) {
  // The threadsafe style starts the test binary again for the child and runs this test from its
  // top, so no earlier test has loaded the global settings there. The setup before EXPECT_EXIT
  // therefore runs in both processes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  std::string text = *Resources::ReadFile(Resources::AssetsDir() / "settings.json");
  const std::string good = R"("http_total_timeout_seconds": { "value": "15")";
  // The search text must match the shipped file to the character, spaces included; if that entry
  // is reformatted or its value changes, the test stops here instead of calling replace with npos.
  ASSERT_NE(text.find(good), std::string::npos);
  // Drops the quotes around 15, which turns the string into a number and leaves the rest of the
  // file as it was.
  text.replace(text.find(good), good.size(), R"("http_total_timeout_seconds": { "value": 15)");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // anything reads it.
  std::ofstream(dir / "settings.json") << text;
  // Read through LoadFromAssets while the assets folder is still the real one, and without
  // touching Global, whose first use must come after the folder is switched.
  const std::string expectedHash = Settings::LoadFromAssets().GetOr("catalog_hash", "");
  ASSERT_FALSE(expectedHash.empty());
  const auto readGlobal = [&] {
    ScopedEnv assets("BENDSHOT_ASSETS_DIR", dir.Path().c_str());
    ScopedEnv hash("BENDSHOT_CATALOG_HASH", nullptr);
    ScopedEnv name("BENDSHOT_PRODUCT_NAME", nullptr);
    ScopedEnv timeout("BENDSHOT_HTTP_TOTAL_TIMEOUT", nullptr);
    const Settings& global = Settings::Global();
    const bool kept = global.Get("catalog_hash") == expectedHash && global.Get("product_name") == "Bendshot" &&
                      !global.Get("http_total_timeout_seconds") && global.Entries().size() > 20;
    // A failed EXPECT in the child would not reach the parent, so the outcome travels as the exit
    // code.
    std::exit(kept ? 0 : 1);
  };
  // Both must hold: exit code 0, and the child's stderr matching this text, which is taken as a
  // regular expression.
  EXPECT_EXIT(
      readGlobal(), ::testing::ExitedWithCode(0),
      "settings.json: setting \"http_total_timeout_seconds\": \"value\" must be a string; the setting is left out");
}

TEST(SettingsTest, LoadNamesAMissingFile) {
  TempDir dir;
  try {
    Settings::Load(dir / "settings.json");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find((dir / "settings.json").string()), std::string::npos) << e.what();
  }
  std::ofstream(dir / "settings.json") << kSample;
  EXPECT_EQ(Settings::Load(dir / "settings.json").Get("plain"), "fixed");
}

TEST(SettingsTest, SetGlobalReplacesInPlace) {
  Settings& global = Settings::Global();
  Settings::SetGlobal(Settings::Parse(R"({ "plain": { "value": "one" } })", "a.json"));
  EXPECT_EQ(global.Get("plain"), "one");  // an earlier reference sees the new settings
  Settings::SetGlobal(Settings::Parse(R"({ "plain": { "value": "two" } })", "b.json"));
  EXPECT_EQ(Settings::Global().Get("plain"), "two");
  // Puts the shipped settings back; otherwise later tests in this process would find a global
  // object holding just "plain".
  Settings::SetGlobal(Settings::LoadFromAssets());
}

// Resources shares the JSON loading with Settings and adds the name rules.
class ResourcesTest : public ::testing::Test {
 protected:
  // greeting exists with two extensions to test which one wins. outside.txt lies next to the
  // resources folder, so "../outside" names a real file and a nullopt for it means refusal, not
  // absence.
  void SetUp() override {
    Log::SetStderr(false);
    Log::ClearCapture();
    std::filesystem::create_directories(dir_ / "resources" / "sub");
    std::ofstream(dir_ / "resources" / "greeting.txt") << "hello";
    std::ofstream(dir_ / "resources" / "greeting.json") << R"({"not": "this one"})";
    std::ofstream(dir_ / "resources" / "table.json") << R"({"b": 1, "a": 2})";
    std::ofstream(dir_ / "resources" / "raw") << "no extension";
    std::ofstream(dir_ / "resources" / "sub" / "deep.txt") << "nested";
    std::ofstream(dir_ / "resources" / "broken.json") << "{\n  \"a\": 1,\n  \"b\": \n}";
    std::ofstream(dir_ / "outside.txt") << "must stay unreachable";
  }
  void TearDown() override { Log::SetStderr(true); }

  // Must be declared before assets_, whose initializer takes its path; members are built in
  // declaration order.
  TempDir dir_;
  ScopedEnv assets_{"BENDSHOT_ASSETS_DIR", dir_.Path().c_str()};
};

TEST_F(ResourcesTest, AssetsDirFollowsTheEnvironment) {
  EXPECT_EQ(Resources::AssetsDir(), dir_.Path());
  ScopedEnv unset("BENDSHOT_ASSETS_DIR", nullptr);
  EXPECT_EQ(Resources::AssetsDir(), std::filesystem::path(PLATFORM_BUILD_ASSETS_DIR));
}

TEST_F(ResourcesTest, TextLooksForTxtThenJsonThenTheBareName) {
  EXPECT_EQ(Resources::LoadText("greeting"), "hello");
  EXPECT_EQ(Resources::LoadText("table"), R"({"b": 1, "a": 2})");
  EXPECT_EQ(Resources::LoadText("raw"), "no extension");
  EXPECT_EQ(Resources::LoadText("sub/deep"), "nested");
  EXPECT_EQ(Resources::LoadText("sub"), std::nullopt) << "a folder is not a resource";
  EXPECT_EQ(Resources::LoadText("missing"), std::nullopt);
  // A name that is merely missing is not logged, unlike the refused names in the next test, which
  // log one line each.
  EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(ResourcesTest, NamesThatCouldLeaveTheFolderAreRefused) {
  for (const char* name : {"../outside", "sub/../../outside", "..", "/etc/passwd", "sub\\deep", ""}) {
    // Captured lines pile up, so without this the count would include those of earlier names.
    Log::ClearCapture();
    EXPECT_EQ(Resources::LoadText(name), std::nullopt) << name;
    EXPECT_EQ(Log::Captured().size(), 1u) << name;
    EXPECT_THROW(Resources::LoadJson(name), std::runtime_error) << name;
  }
}

TEST_F(ResourcesTest, JsonKeepsMemberOrderAndReportsWhereItBroke) {
  const auto table = Resources::LoadJson("table");
  ASSERT_EQ(table.size(), 2u);
  // The file has "b" before "a"; a JSON type that sorts its keys would give "a" first.
  EXPECT_EQ(table.begin().key(), "b");

  try {
    Resources::LoadJson("broken");
    FAIL();
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find((dir_ / "resources" / "broken.json").string()), std::string::npos) << message;
    EXPECT_NE(message.find("line 4, column 1"), std::string::npos) << message;
  }
  try {
    Resources::LoadJson("missing");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"missing\" not found"), std::string::npos) << e.what();
  }
}

TEST(ResourcesJson, ANumberBeyondADoubleIsAParseErrorNamingTheField) {
  // Paths join member names with dots and count array elements from 0; a bare number has no path.
  // In the fourth case "x" and "y" belong to containers already closed, so they must be gone from
  // the path, leaving [2].z.
  const std::pair<const char*, const char*> cases[] = {
      {"1e400", "f.json: number out of range"},
      {R"({"a": -1e400})", "f.json: a: number out of range"},
      {R"({"a": {"b": [1, 2, 1E+999]}})", "f.json: a.b[2]: number out of range"},
      {R"([{"x": 1}, [3, {"y": 2}], {"z": 1e400}])", "f.json: [2].z: number out of range"},
      {R"({"done": {"c": [1]}, "next": 9e999})", "f.json: next: number out of range"},
  };
  for (const auto& [text, message] : cases) {
    try {
      Resources::ParseJson(text, "f.json");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), message) << text;
    }
  }
  // The largest finite doubles are numbers like any other.
  EXPECT_DOUBLE_EQ(Resources::ParseJson(R"({"a": 1.7e308})", "f.json")["a"].get<double>(), 1.7e308);
}

// `levels` containers, each an array or an object by `kinds` (cycled), around a 1, then `after`
// inside the outermost one.
std::string Nested(int levels, std::string_view kinds, std::string_view after = "") {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    const bool array = kinds[i % kinds.size()] == 'a';
    open += array ? "[" : R"({"k":)";
    close += array ? ']' : '}';
  }
  // Closers were added in opening order, so they are reversed to close the innermost first.
  // Nested(2, "oa", ",\"next\":2") opens {"k":[ and collects }], which becomes ]} and gives
  // {"k":[1]} before the insertion.
  std::reverse(close.begin(), close.end());
  std::string text = open + "1" + close;
  // The last character closes the outermost container, so inserting before it yields
  // {"k":[1],"next":2}. This needs at least one level, and an object outermost when the text is a
  // named member.
  if (!after.empty()) text.insert(text.size() - 1, after);
  return text;
}

TEST(ResourcesJson, NestingIsRefusedPastTheLimitBeforeAnythingDeeperIsBuilt) {
  const int limit = Resources::kMaxJsonDepth;
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
  };
  // The sibling case holds 200 groups of 100 arrays, over 20,000 containers, yet at most 101 are
  // open at once, which is under the limit.
  const std::vector<Case> cases = {
      {"arrays at the limit", Nested(limit, "a"), true},
      {"objects at the limit", Nested(limit, "o"), true},
      {"mixed at the limit, a member after", Nested(limit, "oa", R"(,"next":2)"), true},
      {"arrays one past", Nested(limit + 1, "a"), false},
      {"objects one past", Nested(limit + 1, "o"), false},
      {"mixed one past", Nested(limit + 1, "ao"), false},
      // The shape that overflowed the stack: a member after a very deep value.
      {"100,000 arrays, a member after", Nested(100000, "oa", R"(,"next":2)"), false},
      {"100,000 objects", Nested(100000, "o"), false},
      // Brackets in strings are text, and depth counts the open containers, not all of them.
      {"brackets in a string", R"({"k": ")" + std::string(1000, '[') + R"("})", true},
      {"many shallow siblings",
       "[" +
           [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += (i ? "," : "") + Nested(100, "a");
             return s;
           }() +
           "]",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const nlohmann::ordered_json parsed = Resources::ParseJson(c.text, "deep.json");
      EXPECT_TRUE(c.accepted) << "accepted";
      // dump() writes no spaces between tokens, so its length equals the input's without spaces if
      // nothing was lost. This relies on no case having a space inside a string.
      EXPECT_EQ(parsed.dump().size(), c.text.size() - std::count(c.text.begin(), c.text.end(), ' '));
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(c.accepted) << e.what();
      // The 128 is spelled out, so a change to kMaxJsonDepth has to be made here too.
      EXPECT_EQ(std::string(e.what()), "deep.json: nesting deeper than 128 levels");
    }
  }
}

}  // namespace
