// The build settings file: parsed (a wrong entry left out and named) or refused with a
// runtime_error, never anything else.

#include <stdexcept>

#include "FuzzSupport.h"
#include "system/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const engine::Settings settings = engine::Settings::Parse(fuzz::Text(data, size), "settings.json");
    for (const auto& entry : settings.Entries()) fuzz::Check(settings.Get(entry.name).has_value(), "every entry reads");
    for (const std::string& problem : settings.Problems())
      fuzz::Check(problem.starts_with("settings.json: setting \""), "a wrong entry is named");
    settings.Describe();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
