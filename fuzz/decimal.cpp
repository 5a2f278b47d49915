// Decimal integers of the saves: a value that parses is written back as text that parses to it.

#include <stdexcept>

#include "FuzzSupport.h"
#include "app/DecimalText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const int value = ParseDecimal(fuzz::Text(data, size));
    fuzz::Check(ParseDecimal(DecimalText(value)) == value, "round trip");
  } catch (const std::invalid_argument&) {
  } catch (const std::out_of_range&) {
  }
  return 0;
}
