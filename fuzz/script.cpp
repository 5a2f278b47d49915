// The headless driver's script: any text either parses into commands within the documented
// bounds or is refused with a ScriptError whose message is printable.

#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "driver/Script.h"
#include "system/TextEscape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    for (const driver::Command& c : driver::ParseScript(fuzz::Text(data, size))) {
      fuzz::Check(std::isfinite(c.number) && c.number >= 0 && c.number <= driver::kMaxScriptSeconds,
                  "seconds in range");
      fuzz::Check(std::fabs(c.x) <= driver::kMaxScriptPixels && std::fabs(c.y) <= driver::kMaxScriptPixels,
                  "pixels in range");
      fuzz::Check(c.kind != driver::CommandKind::Frames || (c.count >= 0 && c.count <= driver::kMaxScriptFrames),
                  "frame count in range");
      fuzz::Check(c.line >= 1, "commands name their line");
    }
  } catch (const driver::ScriptError& e) {
    const std::string message = e.what();
    fuzz::Check(engine::EscapeUnprintable(message) == message, "error messages are printable");
    fuzz::Check(e.line >= 1, "errors name their line");
  }
  return 0;
}
