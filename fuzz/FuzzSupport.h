#pragma once
// What every fuzz target shares: the entry point libFuzzer calls, and a check that stops the
// run when a property of the parser does not hold (sanitizers catch the rest).

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Prints `what` and aborts, which both libFuzzer and CTest report as a failure.
[[noreturn]] void Broken(std::string_view what);
inline void Check(bool holds, std::string_view what) {
  if (!holds) Broken(what);
}

}  // namespace fuzz
