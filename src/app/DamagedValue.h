#pragma once
// A stored value the profile load cannot read is kept, not lost. Start-up goes on with the
// fresh-install value, and the very next write of the key would throw the old text away (an
// owned-items list that does not parse is rewritten with the two default items in the same
// start-up); so before that, the stored text is copied once to the plain key "<key>.damaged".

#include <exception>
#include <string>
#include <string_view>

#include "app/GameManager.h"
#include "persistence/ScurityCore.h"

// Copies what `key` holds, as stored, to "<key>.damaged" (or "<key>.damaged-2" and on, up to
// ten copies, when an earlier copy of another text is there) and logs a warning naming the key
// and `why`. Nothing when the key is absent or that text is kept already.
void KeepDamagedValue(const std::string& key, std::string_view why);

// `parse` of the deciphered text of `key`; when it throws, the stored text is kept as above and
// the exception goes on to the caller.
template <class Parse>
auto ParseStored(const std::string& key, Parse&& parse) -> decltype(parse(std::string())) {
  const std::string text = GameManager::Scurity().Reading(key);
  try {
    return parse(text);
  } catch (const std::exception& e) {
    KeepDamagedValue(key, e.what());
    throw;
  }
}

// The decimal integer stored under `key` (see ParseDecimal), kept as above when it is not one.
int ParseStoredDecimal(const std::string& key);
