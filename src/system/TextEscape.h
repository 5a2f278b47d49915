#pragma once
// Text from outside the game (a damaged save, a script, a file name) can hold bytes that are
// not UTF-8 or that a terminal acts on. Messages that quote it pass it through here first, so
// a log or trace line is always valid UTF-8 and says which bytes were there: each byte that
// cannot stay becomes "\xNN".

#include <string>
#include <string_view>

namespace engine {

// Bytes that are not part of a well-formed UTF-8 sequence (stray continuation bytes, truncated,
// overlong or surrogate forms, code points above U+10FFFF) are escaped; all else is kept.
std::string EscapeInvalidUtf8(std::string_view text);

// As above, and control characters too (below 0x20, and 0x7F), tab and newline included: for
// outside text quoted inside a one-line message.
std::string EscapeUnprintable(std::string_view text);

}  // namespace engine
