// Base64 as stored values use it: decoding is strict, so a text that decodes is exactly the
// encoding of its bytes, and every byte string survives a round trip.

#include "FuzzSupport.h"
#include "system/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  if (const auto bytes = engine::Base64Decode(text))
    fuzz::Check(engine::Base64Encode(*bytes) == text, "one text per byte string");
  const auto again = engine::Base64Decode(engine::Base64Encode(text));
  fuzz::Check(again && std::string_view(reinterpret_cast<const char*>(again->data()), again->size()) == text,
              "round trip");
  return 0;
}
