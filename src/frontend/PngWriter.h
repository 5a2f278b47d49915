#pragma once
// Writes 8-bit RGBA images as PNG without a compression library: the image data goes in
// "stored" deflate blocks. Screenshots are for tests and bug reports, so size matters less
// than having no extra dependency.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace frontend {

class PngWriter {
 public:
  // `rgba` holds width*height*4 bytes, top row first. Returns false (and fills `error`) when
  // the size does not match or the file cannot be written.
  static bool Write(const std::filesystem::path& file, int width, int height,
                    const std::vector<std::uint8_t>& rgba, std::string* error = nullptr);
  // The whole file in memory (the tests read it back).
  static std::vector<std::uint8_t> Encode(int width, int height, const std::vector<std::uint8_t>& rgba);
};

}  // namespace frontend
