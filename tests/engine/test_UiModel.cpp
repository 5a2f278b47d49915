// UI model: rect layout in reference pixels, fill clamping, and when a button press counts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "system/Log.h"
#include "engine/RectTransform.h"
#include "engine/World.h"

namespace {

using engine::Button;
using engine::Canvas;
using engine::GameObject;
using engine::Image;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using engine::World;

// Compares field by field, so a failure names the coordinate that is off; EXPECT_FLOAT_EQ leaves
// room for rounding of a few units in the last place.
void ExpectRect(const Rect& actual, const Rect& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.width, expected.width);
  EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// --- RectTransform layout -------------------------------------------------------------------

struct RectCase {
  const char* name;
  Vector2 referenceResolution;
  // The anchor is a fraction of the parent rect and the pivot a fraction of the widget's own size.
  // The anchored position and the size are in reference pixels.
  Vector2 anchor, pivot, anchoredPosition, sizeDelta;
  // Lower-left corner and size in canvas space, with y growing upwards.
  Rect expected;
};

class RectLayout : public testing::TestWithParam<RectCase> {};

TEST_P(RectLayout, WidgetDirectlyUnderCanvas) {
  const RectCase& c = GetParam();
  World world;
  GameObject* canvas = world.CreateObject("Canvas");
  // The layout fields are set after AddComponent, and GetCanvasRect works from their values at the
  // time of the call.
  canvas->AddComponent<Canvas>()->referenceResolution = c.referenceResolution;
  GameObject* widget = world.CreateObject("Widget", &canvas->transform());
  auto* rt = widget->AddComponent<RectTransform>();
  rt->anchor = c.anchor;
  rt->pivot = c.pivot;
  rt->anchoredPosition = c.anchoredPosition;
  rt->sizeDelta = c.sizeDelta;
  ExpectRect(rt->GetCanvasRect(), c.expected);
}

// Each corner is anchor * parent size + anchoredPosition - pivot * size. For TopRightCornerInset
// that is x = 1080 - 30 - 100 = 950 and y = 1920 - 40 - 50 = 1830; for OtherReferenceResolution it
// is x = 200 + 5 - 0 = 205 and y = 450 - 5 - 40 = 405.
INSTANTIATE_TEST_SUITE_P(
    AnchorPivotCases, RectLayout,
    testing::Values(
        RectCase{"CentredOnCentre", {1080, 1920}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910, 200, 100}},
        RectCase{"BottomLeftCorner", {1080, 1920}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        RectCase{"TopRightCornerInset", {1080, 1920}, {1, 1}, {1, 1}, {-30, -40}, {100, 50}, {950, 1830, 100, 50}},
        // Pivot at its own bottom while anchored to the top edge: the widget sits above the screen
        // (a banner waiting to slide in).
        RectCase{"AboveTopEdge", {1080, 1920}, {0.5f, 1}, {0.5f, 0}, {0, 0}, {300, 80}, {390, 1920, 300, 80}},
        RectCase{
            "OtherReferenceResolution", {800, 600}, {0.25f, 0.75f}, {0, 1}, {5, -5}, {40, 40}, {205, 405, 40, 40}}),
    [](const testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

TEST(RectTransformTest, NestedWidgetsUseTheNearestRectAboveSkippingPlainObjects) {
  World world;
  GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* panel = world.CreateObject("Panel", &canvas->transform());
  // Anchor and pivot are left at their defaults, which the expected numbers show to be the centre,
  // on a default canvas of 1080 by 1920.
  auto* panelRt = panel->AddComponent<RectTransform>();
  panelRt->anchoredPosition = {100, 0};
  panelRt->sizeDelta = {400, 400};
  GameObject* group = world.CreateObject("Group", &panel->transform());  // no RectTransform
  GameObject* badge = world.CreateObject("Badge", &group->transform());
  auto* badgeRt = badge->AddComponent<RectTransform>();
  badgeRt->anchor = {1, 0};
  badgeRt->pivot = {1, 0};
  badgeRt->sizeDelta = {50, 50};

  // x = 540 + 100 - 200 = 440 and y = 960 - 200 = 760.
  ExpectRect(panelRt->GetCanvasRect(), {440, 760, 400, 400});
  // Anchored to the panel's lower right corner through the plain group: x = 440 + 400 - 50 = 790,
  // with y the panel's own 760.
  ExpectRect(badgeRt->GetCanvasRect(), {790, 760, 50, 50});

  // Moving the panel moves the badge with it: the rect is derived, never cached.
  panelRt->anchoredPosition = {0, 0};
  // The panel's left edge is now 540 - 200 = 340, so the badge is at 340 + 400 - 50 = 690.
  ExpectRect(badgeRt->GetCanvasRect(), {690, 760, 50, 50});
}

TEST(RectTransformTest, CanvasObjectIsTheWholeCanvasNearestCanvasWinsAndNoCanvasFallsBackToDefault) {
  World world;
  GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<Canvas>()->referenceResolution = {720, 1280};
  auto* canvasRt = canvas->AddComponent<RectTransform>();
  // A size that must be ignored, because a RectTransform on the canvas object itself reports the
  // full reference resolution.
  canvasRt->sizeDelta = {10, 10};
  ExpectRect(canvasRt->GetCanvasRect(), {0, 0, 720, 1280});

  // A canvas nested under a sized widget is still its own whole rect for what it holds.
  GameObject* frame = world.CreateObject("Frame", &canvas->transform());
  frame->AddComponent<RectTransform>()->sizeDelta = {200, 200};
  GameObject* inner = world.CreateObject("InnerCanvas", &frame->transform());
  inner->AddComponent<Canvas>()->referenceResolution = {400, 300};
  GameObject* label = world.CreateObject("Label", &inner->transform());
  auto* labelRt = label->AddComponent<RectTransform>();
  labelRt->sizeDelta = {40, 20};
  // Centred in the inner canvas: 400 / 2 - 20 = 180 and 300 / 2 - 10 = 140. Neither the 200 by 200
  // frame nor the outer canvas has a part in it.
  ExpectRect(labelRt->GetCanvasRect(), {180, 140, 40, 20});

  GameObject* orphan = world.CreateObject("Orphan");
  auto* orphanRt = orphan->AddComponent<RectTransform>();
  orphanRt->sizeDelta = {80, 60};
  // With no canvas above, the default of 1080 by 1920 applies: 540 - 40 = 500 and 960 - 30 = 930.
  ExpectRect(orphanRt->GetCanvasRect(), {500, 930, 80, 60});
}

TEST(RectTransformTest, HitTestIncludesEdgesAndExcludesOutside) {
  World world;
  GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* button = world.CreateObject("PlayButton", &canvas->transform());
  auto* rt = button->AddComponent<RectTransform>();
  rt->anchor = {0, 0};
  rt->pivot = {0, 0};
  rt->anchoredPosition = {100, 200};
  // With anchor and pivot at zero the rect runs from 100 to 400 in x and from 200 to 320 in y,
  // which is what the points below probe.
  rt->sizeDelta = {300, 120};

  EXPECT_TRUE(rt->ContainsCanvasPoint({250, 260}));
  EXPECT_TRUE(rt->ContainsCanvasPoint({100, 200}));  // bottom-left corner
  EXPECT_TRUE(rt->ContainsCanvasPoint({400, 320}));  // top-right corner
  // Half a pixel outside the left edge; the next check does the same at the top.
  EXPECT_FALSE(rt->ContainsCanvasPoint({99.5f, 260}));
  EXPECT_FALSE(rt->ContainsCanvasPoint({250, 320.5f}));
  EXPECT_FALSE(rt->ContainsCanvasPoint({0, 0}));
}

// --- Image fill -----------------------------------------------------------------------------

TEST(ImageTest, FillAmountIsClampedToZeroOne) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float input, expected;
  };
  // The odd case is NaN: comparisons with it are false, so a plain min/max clamp can let it
  // through. Here it must come out as 0.
  const Case cases[] = {{-0.5f, 0}, {0, 0},    {0.25f, 0.25f}, {1, 1},
                        {1.7f, 1},  {kInf, 1}, {-kInf, 0},     {std::numeric_limits<float>::quiet_NaN(), 0}};
  World world;
  auto* image = world.CreateObject("Bar")->AddComponent<Image>();
  EXPECT_EQ(image->fillAmount(), 1.0f);  // a fresh image is drawn whole
  for (const Case& c : cases) {
    // Starts each case from 0.5, a value none of them expects, so an input that is ignored shows
    // up as a failure.
    image->SetFillAmount(0.5f);
    image->SetFillAmount(c.input);
    EXPECT_EQ(image->fillAmount(), c.expected) << "input " << c.input;
  }
}

// --- Button press ---------------------------------------------------------------------------

class ButtonPressTest : public testing::Test {
 public:  // the case tables below reach in through plain functions
  ButtonPressTest() {
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    object = world.CreateObject("PlayButton", &canvas->transform());
    button = object->AddComponent<Button>();
    // Counts presses that reach the handlers. It is added first, so it runs before the handlers
    // that single tests add.
    button->onClick.Add([this] { ++clicks; });
  }

  // Owns the canvas, the object and the button; the pointers below are plain views into it.
  World world;
  GameObject* canvas = nullptr;
  GameObject* object = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ButtonPressTest, PressFiresOnlyWhenActiveEnabledAndInteractable) {
  struct Case {
    const char* name;
    // Puts the button in the state under test. It takes the fixture as an argument because a plain
    // function pointer cannot capture it.
    void (*setup)(ButtonPressTest&);
    bool fires;
  };
  const Case cases[] = {
      {"live button", [](ButtonPressTest&) {}, true},
      {"object inactive", [](ButtonPressTest& t) { t.object->SetActive(false); }, false},
      {"parent inactive", [](ButtonPressTest& t) { t.canvas->SetActive(false); }, false},
      {"component disabled", [](ButtonPressTest& t) { t.button->SetEnabled(false); }, false},
      {"not interactable", [](ButtonPressTest& t) { t.button->interactable = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup(*this);
    // The count runs on across the cases, so each one looks at the difference from here.
    const int before = clicks;
    EXPECT_EQ(button->Press(), c.fires);
    EXPECT_EQ(clicks - before, c.fires ? 1 : 0);
    // Undo, and check the button works again: a refused press must leave no state behind.
    object->SetActive(true);
    canvas->SetActive(true);
    button->SetEnabled(true);
    button->interactable = true;
    EXPECT_TRUE(button->Press());
    // The second press adds one in either case: 2 in total if the first press fired, 1 if it was
    // refused.
    EXPECT_EQ(clicks - before, c.fires ? 2 : 1);
  }
}

TEST_F(ButtonPressTest, ThrowingHandlerEndsThePressAndIsLogged) {
  // Captured lines are static state of Log, so old ones are dropped before this test starts
  // recording.
  engine::Log::ClearCapture();
  engine::Log::SetCapture(true);
  // Keeps what Add returns, as Remove needs it to take out this one handler.
  auto throwing = button->onClick.Add([] { throw std::runtime_error("store offline"); });
  int later = 0;
  button->onClick.Add([&] { ++later; });

  bool result = false;
  EXPECT_NO_THROW(result = button->Press());
  // Press reports that the button accepted the press, not that its handlers succeeded, so a
  // throwing handler still gives true.
  EXPECT_TRUE(result);
  EXPECT_EQ(clicks, 1);  // the handler before the throwing one ran
  EXPECT_EQ(later, 0);   // the one after did not

  bool logged = false;
  // Both texts must be in the same line: an error without the button's name would not tell which
  // button failed.
  for (const engine::LogLine& line : engine::Log::Captured())
    if (line.text.find("store offline") != std::string::npos && line.text.find("PlayButton") != std::string::npos)
      logged = true;
  EXPECT_TRUE(logged) << "the error and the button's name should be in the log";

  // The button is not broken by it: without the thrower every handler runs.
  button->onClick.Remove(throwing);
  // The fixture's handler and the later one both run now, taking clicks from 1 to 2 and later from
  // 0 to 1.
  EXPECT_TRUE(button->Press());
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(later, 1);
}

TEST_F(ButtonPressTest, HandlerMayDeactivateItsOwnButton) {
  // A "Close" button hides its own panel from its handler; the next press must be refused.
  button->onClick.Add([this] { canvas->SetActive(false); });
  // The press was accepted before the handler ran, so it still returns true even though the button
  // is inactive by the time it returns.
  EXPECT_TRUE(button->Press());
  EXPECT_FALSE(button->Press());
  // The refused press must not reach the counting handler, which would make this 2.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
