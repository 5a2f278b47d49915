#pragma once
// Writes 8-bit RGBA images as PNG. Each row gets the filter that makes it smallest and the
// whole image goes through zlib, so a screenshot of a flat-coloured game screen is a few tens of
// kilobytes rather than the megabytes of raw pixels.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace frontend {

class PngWriter {
 public:
  // `rgba` holds width*height*4 bytes, top row first. Returns false (and fills `error`) when
  // the size does not match or the file cannot be written.
  static bool Write(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
                    std::string* error = nullptr);
  // The whole file in memory (the tests read it back).
  static std::vector<std::uint8_t> Encode(int width, int height, const std::vector<std::uint8_t>& rgba);
};

}  // namespace frontend
