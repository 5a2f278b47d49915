#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "system/Log.h"

namespace fuzz {

void Broken(std::string_view what) {
  std::fprintf(stderr, "fuzz: property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

namespace {

// The parsers log what they refuse; millions of such lines would only slow the search down.
const bool kQuiet = [] {
  engine::Log::SetStderr(false);
  engine::Log::SetCapture(false);
  return true;
}();

}  // namespace

}  // namespace fuzz
