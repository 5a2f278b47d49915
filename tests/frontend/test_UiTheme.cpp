// The interface's look and motion without a window: the theme read from its table, the gold
// figure counting up, presses easing back, panels coming in, and the icons and shadowed panel
// the sprite code draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/CountUp.h"
#include "frontend/Easing.h"
#include "frontend/SpriteFactory.h"
#include "frontend/UiMotion.h"
#include "frontend/UiTheme.h"
#include "engine/Panel.h"
#include "engine/World.h"
#include "system/Log.h"

namespace frontend {
namespace {

// Runs the given code with log capture on and returns the texts of the warnings it logged, leaving
// out lines of other levels. The capture is cleared before the run, so what an earlier test logged
// is not counted, and it is switched off only after the texts have been copied out.
std::vector<std::string> Warnings(const std::function<void()>& run) {
  engine::Log::SetCapture(true);
  engine::Log::ClearCapture();
  run();
  std::vector<std::string> lines;
  for (const engine::LogLine& l : engine::Log::Captured())
    if (l.level == engine::LogLevel::Warning) lines.push_back(l.text);
  engine::Log::SetCapture(false);
  return lines;
}

TEST(CountUp, RunsFromTheOldFigureToTheNewOneAndNeverPast) {
  struct Case {
    std::int64_t from, to;
    float at;             // seconds into a 0.6 s count
    std::int64_t lo, hi;  // where the shown figure must lie
  };
  // Equal bounds demand one exact figure, while a range leaves the curve some freedom. At 0.3 s,
  // half of the 0.6 s count, the lower bound of 2500 asks for 1000 of the 1500 to be covered, so a
  // linear count, at 2250, would fail.
  const Case cases[] = {
      {1500, 3000, 0.0f, 1500, 1500},   // starts where it was
      {1500, 3000, 0.1f, 1501, 2999},   // under way: strictly between
      {1500, 3000, 0.3f, 2500, 2999},   // eased: most of the way by half the time
      {1500, 3000, 0.59f, 2990, 2999},  // the last figure waits for the end
      {1500, 3000, 0.6f, 3000, 3000},   // done
      {1500, 3000, 5.0f, 3000, 3000},   // and stays
      {3000, 1500, 0.0f, 1500, 1500},   // spending shows at once
      {0, 1, 0.3f, 0, 0},               // a single coin still waits for its time
  };
  for (const Case& c : cases) {
    CountUp count(c.from);
    count.SetTarget(c.to, 0.6f);
    count.Advance(c.at);
    EXPECT_GE(count.shown(), c.lo) << c.from << " -> " << c.to << " at " << c.at;
    EXPECT_LE(count.shown(), c.hi) << c.from << " -> " << c.to << " at " << c.at;
    // The target is the new figure from the moment it is set, even while the shown one lags
    // behind.
    EXPECT_EQ(count.target(), c.to);
  }
}

TEST(CountUp, MoreGoldMidCountRunsOnFromWhatIsShown) {
  CountUp count(100);
  count.SetTarget(200, 0.6f);
  count.Advance(0.2f);
  const std::int64_t shown = count.shown();
  // Both bounds must hold before going on: had the count not started or already finished, setting
  // a new target would no longer be a change in mid-count.
  ASSERT_GT(shown, 100);
  ASSERT_LT(shown, 200);
  count.SetTarget(400, 0.6f);
  EXPECT_EQ(count.shown(), shown) << "no jump back to 100 nor ahead to 200";
  std::int64_t last = shown;
  // Forty frames of 1/60 s make about 0.67 s, just past the 0.6 s given with the second target, so
  // the count has to be over after the loop.
  for (int i = 0; i < 40; ++i) {
    count.Advance(1 / 60.0f);
    EXPECT_GE(count.shown(), last) << "only upwards";
    last = count.shown();
  }
  EXPECT_EQ(count.shown(), 400);
  EXPECT_FALSE(count.counting());
}

TEST(Easing, StartsFastEndsGentlyAndStaysInRange) {
  EXPECT_EQ(EaseOut(-1), 0);
  EXPECT_EQ(EaseOut(0), 0);
  EXPECT_EQ(EaseOut(1), 1);
  EXPECT_EQ(EaseOut(2), 1);
  EXPECT_GT(EaseOut(0.25f), 0.5f) << "more than half the way in the first quarter";
  // Neighbours 0.05 apart are compared, which shows that the curve never falls. The last step may
  // reach past 1, where the result is held at 1.
  for (float t = 0; t < 1; t += 0.05f) EXPECT_LE(EaseOut(t), EaseOut(t + 0.05f));
  // With a length of zero there is no fraction of it to take, so the progress has to come out as
  // 1.
  EXPECT_EQ(EasedProgress(0.3f, 0), 1) << "a motion of no length is done";
}

TEST(UiTheme, ReadsItsTableOverTheDefaults) {
  const UiTheme t = UiTheme::FromText(R"({
    "panel": {"cornerRadius": 12},
    "shadow": {"offset": 4, "softness": 6, "color": "#10203080"},
    "press": {"scale": 0.9, "darken": 0.7, "easeSeconds": 0.3},
    "caption": {"scale": 1.2, "bold": false, "color": [0, 0, 1]},
    "transition": {"seconds": 0.4, "slide": 20, "fadeColor": [1, 1, 1]},
    "countUp": {"seconds": 1, "labels": ["Coins"]},
    "icons": [{"object": "Gear", "icon": "settings", "place": "replace"},
              {"object": "CloseButton", "icon": "close", "caption": "X"}]})",
                                      "ui-theme.json");
  EXPECT_EQ(t.cornerRadius, 12);
  EXPECT_EQ(t.shadowOffset, 4);
  // The fourth pair of hex digits is the alpha: 80 is 128 of 255, about 0.5.
  EXPECT_NEAR(t.shadowColor.a, 128 / 255.0f, 1e-3);
  EXPECT_FLOAT_EQ(t.pressScale, 0.9f);
  EXPECT_FLOAT_EQ(t.pressEaseSeconds, 0.3f);
  EXPECT_FALSE(t.captionBold);
  EXPECT_EQ(t.captionColor.b, 1);
  EXPECT_FLOAT_EQ(t.transitionSeconds, 0.4f);
  EXPECT_TRUE(t.CountsUp("Coins"));
  EXPECT_FALSE(t.CountsUp("MoneyText")) << "the table's list replaces the default one";
  ASSERT_EQ(t.icons.size(), 2u);
  // The rule's "object" is met here by the second name, "Gear", since no rule speaks of "Caption".
  // This rule gives no caption, so the text "SETTINGS" does not matter, whereas the CloseButton
  // rule below applies only where the text is "X".
  const IconRule* gear = t.IconFor("Caption", "Gear", "SETTINGS");
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(gear->icon, Icon::Settings);
  EXPECT_EQ(gear->place, IconPlace::Replace);
  EXPECT_NE(t.IconFor("Caption", "CloseButton", "X"), nullptr);
  EXPECT_EQ(t.IconFor("Caption", "CloseButton", "BACK"), nullptr) << "another screen's button of that name";
  EXPECT_EQ(t.IconFor("Caption", "Other", "X"), nullptr);
}

TEST(UiTheme, ABadEntryIsLoggedByNameAndKeepsItsDefault) {
  const UiTheme defaults;
  struct Case {
    const char* text;
    const char* logged;  // a part of the warning
  };
  // Every entry must cause exactly one warning. The bad values are of several kinds: a number out
  // of range (a scale of 7), a wrong type, an unknown icon name, a missing key, a section of the
  // wrong shape and text that does not parse. In the labels case a single bad element, the 4,
  // rejects the whole list, so the default labels stay.
  const Case cases[] = {
      {R"({"press": {"scale": 7}})", "\"press\": unreadable \"scale\""},
      {R"({"press": {"scale": "small"}})", "\"press\": unreadable \"scale\""},
      {R"({"shadow": {"color": "grey"}})", "\"shadow\": unreadable \"color\""},
      {R"({"caption": {"bold": 1}})", "\"caption\": unreadable \"bold\""},
      {R"({"transition": 3})", "\"transition\": expected an object"},
      {R"({"countUp": {"labels": ["MoneyText", 4]}})", "\"labels\" is not a list of names"},
      {R"({"icons": [{"object": "A", "icon": "rocket"}]})", "icon 0: unknown \"icon\""},
      {R"({"icons": [{"icon": "close"}]})", "icon 0: needs an \"object\""},
      {R"({"icons": {"object": "A"}})", "\"icons\": expected a list"},
      {R"({"panel": )", "parse error"},
      {R"([1, 2])", "expected an object of theme sections"},
  };
  for (const Case& c : cases) {
    UiTheme t;
    // The theme is declared outside the lambda so that it outlives the capture and can be compared
    // with the defaults below.
    const auto lines = Warnings([&] { t = UiTheme::FromText(c.text, "ui-theme.json"); });
    // Stops here unless there is exactly one warning, because the checks below read lines[0].
    ASSERT_EQ(lines.size(), 1u) << c.text;
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << c.text << " logged: " << lines[0];
    EXPECT_NE(lines[0].find("ui-theme.json"), std::string::npos) << "names the file: " << lines[0];
    EXPECT_EQ(t.pressScale, defaults.pressScale) << c.text;
    EXPECT_EQ(t.shadowColor.r, defaults.shadowColor.r) << c.text;
    EXPECT_EQ(t.captionBold, defaults.captionBold) << c.text;
    EXPECT_EQ(t.countUpLabels, defaults.countUpLabels) << c.text;
    EXPECT_TRUE(t.icons.empty()) << c.text;
  }
  // The good entries beside a bad one still count.
  const UiTheme mixed = UiTheme::FromText(
      R"({"press": {"scale": 9, "darken": 0.5}, "icons": [{"object": "A", "icon": "rocket"}, {"object": "B", "icon": "music"}]})",
      "ui-theme.json");
  EXPECT_EQ(mixed.pressScale, defaults.pressScale);
  EXPECT_EQ(mixed.pressDarken, 0.5f);
  // The rocket entry is dropped without leaving a gap, so the music rule, second in the table, is
  // at index 0.
  ASSERT_EQ(mixed.icons.size(), 1u);
  EXPECT_EQ(mixed.icons[0].icon, Icon::Music);
}

// Drives UiMotion frame by frame with chosen times instead of a window. The tests' frame counts
// are worked out from the durations set here, so changing one means recounting the loops. The
// theme must stay declared before the motion, which is built from it, as members are initialised
// in order of declaration.
class Motion : public ::testing::Test {
 protected:
  void SetUp() override {
    theme.transitionSeconds = 0.2f;
    theme.pressEaseSeconds = 0.15f;
    theme.countUpSeconds = 0.6f;
    theme.slideDistance = 50;
    canvas = world.CreateObject("Canvas");
    // The box sits inside an object with a Panel, so it fades and rises with it. The button and
    // the money label are created outside any panel.
    panel = world.CreateObject("SettingsPanel", &canvas->transform());
    panel->AddComponent<engine::Panel>();
    box = world.CreateObject("Box", &panel->transform());
    button = world.CreateObject("Button")->AddComponent<engine::Button>();
    money = world.CreateObject("MoneyText")->AddComponent<engine::Text>();
  }
  // One drawn frame of `seconds` in which `draw` asks about the widgets.
  template <typename Draw>
  void Frame(float seconds, Draw draw, const char* scene = "Main") {
    // Widgets are asked about between the two calls. One that is not asked about during a frame
    // counts as hidden in it, which the panel test uses to make the box appear anew.
    motion.BeginFrame(seconds, scene);
    draw();
    motion.EndFrame();
  }

  UiTheme theme;
  UiMotion motion{theme};
  engine::World world;
  engine::GameObject *canvas = nullptr, *panel = nullptr, *box = nullptr;
  engine::Button* button = nullptr;
  engine::Text* money = nullptr;
};

TEST_F(Motion, AButtonGivesAtOnceAndEasesBackWhenLetGo) {
  float p = -1;
  Frame(1 / 60.0f, [&] { p = motion.Press(*button, true, {10, 20}); });
  EXPECT_EQ(p, 1) << "pressed in on the frame the finger comes down";
  engine::Vector2 centre;
  // Outside a frame the press can still be read, together with the point last given to Press. The
  // pointer may be null when only the amount is wanted.
  EXPECT_EQ(motion.PressOf(button, &centre), 1);
  EXPECT_EQ(centre.x, 10);
  std::vector<float> back;
  // Twelve frames make 0.2 s, longer than the 0.15 s ease, so the last value must be 0.
  for (int i = 0; i < 12; ++i) Frame(1 / 60.0f, [&] { back.push_back(motion.Press(*button, false, {10, 20})); });
  EXPECT_LT(back[1], 1) << "easing back from the frame after the release";
  EXPECT_GT(back[2], 0.05f) << "not snapped back";
  // Read from last to first the values must not fall, which means that over time they never rise.
  EXPECT_TRUE(std::is_sorted(back.rbegin(), back.rend())) << "only outwards";
  EXPECT_EQ(back.back(), 0) << "back within 0.15 s";
  EXPECT_EQ(motion.PressOf(button, nullptr), 0);
  Frame(1 / 60.0f, [&] { EXPECT_EQ(motion.Press(*button, false, {}), 0) << "a button never pressed"; });
}

TEST_F(Motion, APanelThatAppearsFadesInAndWhatItHoldsRises) {
  // Shown with the scene: no fade of its own (the scene's cover fades the whole frame).
  Frame(1 / 60.0f, [&] { EXPECT_EQ(motion.Appear(*box).alpha, 1); });
  EXPECT_GT(motion.SceneCover(), 0.9f);
  // With the frame above this makes 13 frames, about 0.22 s, enough to outlast the 0.2 s scene
  // cover.
  for (int i = 0; i < 12; ++i) Frame(1 / 60.0f, [&] { motion.Appear(*box); });
  EXPECT_EQ(motion.SceneCover(), 0) << "the scene is in after 0.2 s";
  // Hidden for a frame, then shown again: it comes in anew.
  Frame(1 / 60.0f, [] {});
  std::vector<UiMotion::Appearance> in;
  for (int i = 0; i < 14; ++i)
    Frame(1 / 60.0f, [&] {
      in.push_back(motion.Appear(*box));
      EXPECT_EQ(motion.Appear(*panel).drop, 0) << "the backdrop only fades";
    });
  // The first frame of the appearance is its very start: fully clear and nearly the whole slide
  // distance of 50 away. Index 4 is some 0.07 s later, well inside the 0.2 s, and the fourteenth
  // frame is past the end.
  EXPECT_EQ(in[0].alpha, 0);
  EXPECT_GT(in[0].drop, 49);
  EXPECT_GT(in[4].alpha, 0.3f);
  EXPECT_LT(in[4].alpha, 1);
  EXPECT_GT(in[4].drop, 0);
  EXPECT_EQ(in.back().alpha, 1);
  EXPECT_EQ(in.back().drop, 0);
  EXPECT_FALSE(motion.Moving());
  // An object in no panel is simply there.
  Frame(1 / 60.0f, [&] { EXPECT_EQ(motion.Appear(button->gameObject()).alpha, 1); });
}

TEST_F(Motion, ANewSceneFadesInFromTheCover) {
  Frame(
      0.1f, [] {}, "Entry");
  // Together with the first frame this is 0.4 s, so the cover of "Entry" is gone before the scene
  // changes.
  for (int i = 0; i < 3; ++i)
    Frame(
        0.1f, [] {}, "Entry");
  EXPECT_EQ(motion.SceneCover(), 0);
  Frame(
      0.016f, [] {}, "Main");
  // The frame that brings a new scene name shows the full cover: its own 0.016 s is not taken off.
  // The next 0.05 s is a quarter of the transition, hence strictly between.
  EXPECT_EQ(motion.SceneCover(), 1);
  Frame(
      0.05f, [] {}, "Main");
  EXPECT_GT(motion.SceneCover(), 0);
  EXPECT_LT(motion.SceneCover(), 1);
}

TEST_F(Motion, TheGoldLabelCountsUpWhenGoldArrives) {
  money->text = "1500";
  std::string shown;
  Frame(0.1f, [&] { shown = motion.Shown(*money, "MoneyText"); });
  EXPECT_EQ(shown, "1500");
  // Lets the 0.2 s transition pass before the gold changes, since a label still coming in shows a
  // new figure at once instead of counting.
  for (int i = 0; i < 3; ++i) Frame(0.1f, [&] { motion.Shown(*money, "MoneyText"); });
  money->text = "3000";
  Frame(0.016f, [&] { shown = motion.Shown(*money, "MoneyText"); });
  EXPECT_EQ(shown, "1500") << "the count starts from the old figure";
  Frame(0.2f, [&] { shown = motion.Shown(*money, "MoneyText"); });
  const int mid = std::stoi(shown);
  EXPECT_GT(mid, 1500);
  EXPECT_LT(mid, 3000);
  EXPECT_EQ(money->text, "3000") << "the label itself is the game's";
  EXPECT_TRUE(motion.Moving());
  // Half a second more, on top of the 0.2 s above, passes the 0.6 s count.
  for (int i = 0; i < 30; ++i) Frame(1 / 60.0f, [&] { shown = motion.Shown(*money, "MoneyText"); });
  EXPECT_EQ(shown, "3000");
  // Words around the figure stay; a label the theme does not count shows its text.
  money->text = "x 3500 coins";
  Frame(0.3f, [&] { shown = motion.Shown(*money, "MoneyText"); });
  EXPECT_EQ(shown.substr(0, 2), "x ");
  EXPECT_EQ(shown.substr(shown.size() - 6), " coins");
  EXPECT_NE(shown, money->text);
  // The name passed in decides whether a label counts, not the text object: the same label under a
  // name that is not in the theme's list shows its text unchanged.
  Frame(0.3f, [&] { EXPECT_EQ(motion.Shown(*money, "LevelText"), money->text); });
}

// The second frame comes only 0.016 s later, well within the 0.2 s transition, so the step from 0
// to 1500 is not counted up as it would be on a settled label.
TEST_F(Motion, ALabelStillComingInShowsItsFigureAtOnce) {
  money->text = "0";
  Frame(0.016f, [&] { motion.Shown(*money, "MoneyText"); });
  money->text = "1500";  // the screen fills in the balance on its first frames
  std::string shown;
  Frame(0.016f, [&] { shown = motion.Shown(*money, "MoneyText"); });
  EXPECT_EQ(shown, "1500");
}

TEST(FindFigure, FindsTheFirstNumberInALabel) {
  std::int64_t v = 0;
  std::size_t at = 0, n = 0;
  // On success the value, the position of its first digit and the number of digits are filled in:
  // "BUY" and two spaces take places 0 to 4, so the figure starts at 5 and is 4 long.
  ASSERT_TRUE(FindFigure("BUY  1500", v, at, n));
  EXPECT_EQ(v, 1500);
  EXPECT_EQ(at, 5u);
  EXPECT_EQ(n, 4u);
  EXPECT_FALSE(FindFigure("SETTINGS", v, at, n));
  EXPECT_FALSE(FindFigure("99999999999999999999999", v, at, n)) << "too long for a figure: shown as it is";
}

// Opacity of one pixel from 0 to 1. Pixels lie row by row, four bytes each with alpha last: in a
// picture 100 wide, x 4 and y 2 give (2 * 100 + 4) * 4 + 3 = 819. The caller must keep x and y
// inside the picture.
float AlphaAt(const SpritePixels& p, int x, int y) {
  return p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4 +
                3] /
         255.0f;
}

TEST(SpriteFactory, EachIconIsItsOwnShape) {
  const char* names[] = {"glyph_settings", "glyph_sound", "glyph_music", "glyph_store", "glyph_close"};
  std::vector<SpritePixels> icons;
  for (const char* n : names) {
    icons.push_back(SpriteFactory::Make(n));
    const SpritePixels& p = icons.back();
    ASSERT_EQ(p.width, SpriteFactory::kSize) << n;
    int covered = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) covered += AlphaAt(p, x, y) > 0.5f;
    const float share = static_cast<float>(covered) / static_cast<float>(p.width * p.height);
    EXPECT_GT(share, 0.08f) << n << " is drawn";
    EXPECT_LT(share, 0.6f) << n << " is a shape, not a tile";
    EXPECT_LT(AlphaAt(p, 1, 1), 0.01f) << n << ": clear corners";
  }
  for (std::size_t a = 0; a < icons.size(); ++a)
    for (std::size_t b = a + 1; b < icons.size(); ++b) {
      // Counts the pixels whose alpha differs by more than half the range, so slight differences
      // along smoothed edges do not make two icons count as different. Starting at 3 and stepping
      // by 4 visits the alpha bytes alone.
      int differ = 0;
      for (std::size_t i = 3; i < icons[a].rgba.size(); i += 4)
        differ += std::abs(icons[a].rgba[i] - icons[b].rgba[i]) > 128;
      EXPECT_GT(differ, 600) << names[a] << " and " << names[b] << " differ";
    }
  const int c = SpriteFactory::kSize / 2;
  // The indices follow the order of the names above: 0 is the settings icon and 4 the close icon.
  EXPECT_LT(AlphaAt(icons[0], c, c), 0.01f) << "the cog has its hole";
  EXPECT_GT(AlphaAt(icons[4], c, c), 0.99f) << "the cross meets in the middle";
  EXPECT_LT(AlphaAt(icons[4], c, 10), 0.01f) << "and leaves the top edge clear";
}

TEST(SpriteFactory, APanelCarriesItsSoftShadowBesideIt) {
  const SpritePixels plain = SpriteFactory::Make("button");
  EXPECT_EQ(plain.shadowX, 0);
  EXPECT_EQ(plain.width, SpriteFactory::kSize);
  const SpritePixels p = SpriteFactory::Make("button", nullptr, PanelStyle{24, 16});
  // With a style the picture is twice as wide, the face in the left half and its shadow in the
  // right. Both are asserted because the reads below address the shadow from shadowX.
  ASSERT_EQ(p.width, 2 * SpriteFactory::kSize);
  ASSERT_EQ(p.shadowX, SpriteFactory::kSize);
  EXPECT_GT(p.shadowMargin, 16);
  EXPECT_LE(p.border + p.shadowMargin, SpriteFactory::kSize / 2) << "the shadow's corners fit its half";
  const int c = SpriteFactory::kSize / 2, row = c;
  // The face is solid to its edge; the shadow is solid inside and fades out over the blur.
  EXPECT_GT(AlphaAt(p, 4, row), 0.99f);
  EXPECT_GT(AlphaAt(p, p.shadowX + c, row), 0.99f);
  EXPECT_LT(AlphaAt(p, p.shadowX + 1, row), 0.05f);
  // Walks along the middle row from the outer edge of the shadow's half to 15 pixels beyond its
  // margin, so that it crosses the whole blur from clear to solid.
  std::vector<float> edge;
  for (int x = 1; x < p.shadowMargin + 16; ++x) edge.push_back(AlphaAt(p, p.shadowX + x, row));
  EXPECT_TRUE(std::is_sorted(edge.begin(), edge.end())) << "darker towards the box";
  // A hard edge would leave hardly a pixel between 0.1 and 0.9, a blurred one leaves many.
  const auto soft = std::count_if(edge.begin(), edge.end(), [](float a) { return a > 0.1f && a < 0.9f; });
  EXPECT_GT(soft, 8) << "a soft edge, not a hard one";
}

}  // namespace
}  // namespace frontend
