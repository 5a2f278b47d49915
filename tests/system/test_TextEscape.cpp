// Outside text in messages: valid UTF-8 stays as it is, every other byte becomes "\xNN".

#include <gtest/gtest.h>

#include "system/TextEscape.h"

using engine::EscapeInvalidUtf8;
using engine::EscapeUnprintable;

TEST(TextEscape, KeepsWellFormedUtf8AndEscapesEveryOtherByte) {
  struct Case {
    std::string text, utf8, printable;
  };
  const Case cases[] = {
      {"plain text", "plain text", "plain text"},
      {"", "", ""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB3", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB3",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB3"},  // two, three and four bytes
      {"a\xFF"
       "b",
       "a\\xFFb", "a\\xFFb"},
      {"\x80", "\\x80", "\\x80"},                // a continuation byte alone
      {"\xC3", "\\xC3", "\\xC3"},                // cut short at the end
      {"\xC3(", "\\xC3(", "\\xC3("},             // cut short by a plain byte
      {"\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},  // overlong "/"
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF", "\\xE0\\x80\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},                // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"tab\tline\nesc\x1B[31m del\x7F", "tab\tline\nesc\x1B[31m del\x7F", "tab\\x09line\\x0Aesc\\x1B[31m del\\x7F"},
      {std::string("nul\0end", 7), std::string("nul\0end", 7), "nul\\x00end"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeInvalidUtf8(c.text), c.utf8) << c.printable;
    EXPECT_EQ(EscapeUnprintable(c.text), c.printable);
  }
}
