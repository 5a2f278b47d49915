/*
 * Exercises a text field's editing, focus and change notices by calling its methods directly, with
 * no keyboard input involved. Edits act at a caret that is a byte offset into UTF-8 text, yet they
 * move and delete by whole characters. The text is mirrored in a label on the same object, and
 * listeners receive it after a change. Focus is shared by the fields, so giving it to one takes it
 * from another.
 */
#include "engine/InputField.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/World.h"

namespace {

using engine::InputField;

// Builds a fresh world for each use, with the label added before the field on one object. The
// limit is set inside Build, and 0 means no limit. The world owns both components, so the pointers
// are valid only as long as this struct.
struct Field {
  engine::World world;
  InputField* field = nullptr;
  engine::Text* label = nullptr;
  explicit Field(int limit = 0) {
    world.Build([&] {
      engine::GameObject* o = world.CreateObject("InputText");
      label = o->AddComponent<engine::Text>();
      field = o->AddComponent<InputField>();
      field->characterLimit = limit;
    });
  }
};

TEST(InputField, EditsAtTheCaretByWholeCharacters) {
  struct Case {
    const char* name;
    int limit;
    std::function<void(InputField&)> edit;
    std::string text;
    // Counted in bytes: three two-byte characters put the caret at 6.
    std::size_t caret;
  };
  const std::vector<Case> cases = {
      {"typing appends", 0,
       [](InputField& f) {
         f.Type("abc");
         f.Type("d");
       },
       "abcd", 4},
      {"backspace takes the character before the caret", 0,
       [](InputField& f) {
         f.Type("abc");
         f.Backspace();
       },
       "ab", 2},
      {"backspace at the start does nothing", 0,
       [](InputField& f) {
         f.Type("ab");
         f.Home();
         f.Backspace();
       },
       "ab", 0},
      {"typing in the middle", 0,
       [](InputField& f) {
         f.Type("ac");
         f.MoveCaret(-1);
         f.Type("b");
       },
       "abc", 2},
      {"delete takes the character after the caret", 0,
       [](InputField& f) {
         f.Type("abc");
         f.Home();
         f.Delete();
       },
       "bc", 0},
      {"a two-byte character goes in one backspace", 0,
       [](InputField& f) {
         // The text is three bytes long. One backspace removes the last two together and brings
         // the caret from 3 to 1, so no half character is left behind.
         f.Type("a\xC3\xA9");
         f.Backspace();
       },
       "a", 1},
      {"the caret steps over a four-byte character", 0,
       [](InputField& f) {
         // The literal is split because a hex escape takes in every hex digit that follows, and b
         // is one. The caret starts at byte 6, steps back to 5 and then to 1, and Delete removes
         // the four bytes after it.
         f.Type(
             "a\xF0\x9F\x98\x80"
             "b");
         f.MoveCaret(-2);
         f.Delete();
       },
       "ab", 1},
      {"the caret stops at both ends", 0,
       [](InputField& f) {
         f.Type("ab");
         f.MoveCaret(-9);
         f.MoveCaret(9);
       },
       "ab", 2},
      {"the limit keeps what fits", 5,
       [](InputField& f) {
         // Three characters are in and two places are left, so "de" is taken and "fgh" dropped;
         // the input is not refused as a whole.
         f.Type("abc");
         f.Type("defgh");
       },
       "abcde", 5},
      {"the limit counts characters, not bytes", 3, [](InputField& f) { f.Type("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"); },
       "\xC3\xA9\xC3\xA9\xC3\xA9", 6},
      {"a full field takes no more, even in the middle", 3,
       [](InputField& f) {
         f.Type("abc");
         f.Home();
         f.Type("x");
       },
       "abc", 0},
      {"a pasted line loses its line breaks and tabs", 0, [](InputField& f) { f.Paste("ab\r\n\tc\n"); }, "abc", 3},
      {"bytes that are not UTF-8 never get in", 0,
       [](InputField& f) {
         // Each kind of bad sequence is here: a byte UTF-8 never uses, a lead byte with no
         // continuation, an encoded surrogate and an overlong form. The valid letters around them
         // must survive.
         f.Type(
             "a\xFF\xC3"
             "b\xED\xA0\x80\xC0\xAF"
             "c");
       },
       "abc", 3},
      {"control characters never get in", 0,
       [](InputField& f) {
         // The length is passed because the string would otherwise end at the embedded zero byte.
         // Three of the six bytes are control characters, which leaves "abc".
         f.Type(
             std::string("a\0b\x7F\x1B"
                         "c",
                         6));
       },
       "abc", 3},
      {"set text is cut to the limit and puts the caret at the end", 4,
       [](InputField& f) {
         f.Type("zz");
         f.Home();
         f.SetText("abcdef");
       },
       "abcd", 4},
  };
  for (const Case& c : cases) {
    Field f(c.limit);
    c.edit(*f.field);
    EXPECT_EQ(f.field->text(), c.text) << c.name;
    EXPECT_EQ(f.field->caret(), c.caret) << c.name;
    // No frame runs between the edit and this check, so the label has to be updated by the edit
    // itself.
    EXPECT_EQ(f.label->text, c.text) << c.name << ": the label shows the text";
  }
}

// Hiding works through the parent here: the panel is switched off, not the field's own object. A
// field that is inactive or not interactable refuses focus and returns false.
TEST(InputField, OneFieldHasTheFocusAndLosesItWhenHidden) {
  engine::World world;
  InputField *a = nullptr, *b = nullptr;
  engine::GameObject* panel = nullptr;
  world.Build([&] {
    panel = world.CreateObject("Panel");
    a = world.CreateObject("A", &panel->transform())->AddComponent<InputField>();
    b = world.CreateObject("B")->AddComponent<InputField>();
  });
  EXPECT_EQ(InputField::Focused(), nullptr);
  EXPECT_TRUE(a->Focus());
  EXPECT_TRUE(a->focused());
  EXPECT_TRUE(b->Focus());
  EXPECT_FALSE(a->focused());
  EXPECT_EQ(InputField::Focused(), b);
  b->Blur();
  EXPECT_EQ(InputField::Focused(), nullptr);

  a->Focus();
  panel->SetActive(false);
  EXPECT_EQ(InputField::Focused(), nullptr) << "a hidden field does not keep the keyboard";
  EXPECT_FALSE(a->Focus()) << "nor can it take it";
  b->interactable = false;
  EXPECT_FALSE(b->Focus());
  panel->SetActive(true);
  EXPECT_TRUE(a->Focus());
  // The field holds the focus when it is destroyed, so the shared pointer must be cleared or it
  // would dangle.
  world.Destroy(&a->gameObject());
  world.Frame();
  EXPECT_EQ(InputField::Focused(), nullptr);
}

// Calls that leave the text as it was stay silent: a filtered line break, a backspace at the start
// and setting the same text. Of the six edits, three are heard: "ab", "a" and the empty string.
TEST(InputField, ListenersHearEveryChangeAndOnlyChanges) {
  Field f(3);
  std::vector<std::string> heard;
  f.field->onValueChanged.Add([&](const std::string& t) { heard.push_back(t); });
  f.field->Type("ab");
  f.field->Type("\n");  // nothing typed
  f.field->Backspace();
  f.field->Home();
  f.field->Backspace();   // nothing to take
  f.field->SetText("a");  // the same text
  f.field->SetText("");
  EXPECT_EQ(heard, (std::vector<std::string>{"ab", "a", ""}));
}

}  // namespace
