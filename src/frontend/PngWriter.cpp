/*
 * Turns a block of RGBA pixels into a complete PNG and saves it. Encode filters the rows one by
 * one into a single buffer, compresses that as one zlib stream and wraps it in chunks. Write
 * checks the size first and opens the file only after encoding has worked, so a failed compression
 * leaves an existing file as it was. Encode does not check sizes itself: whoever calls it directly
 * must pass width x height x 4 bytes.
 */
#include "frontend/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace frontend {
namespace {

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
  PutBe32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  // The checksum covers the type and the body but not the length, hence the 4 extra bytes. typeAt
  // is an index because the inserts may move the buffer.
  PutBe32(out, static_cast<std::uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(body.size() + 4))));
}

// PNG's Paeth predictor: whichever of left, up and up-left is nearest to left + up - up-left.
std::uint8_t Paeth(int a, int b, int c) {
  // With left 10, up 20 and up-left 12, p is 18 and the distances are 8, 2 and 6, so up wins. Ties
  // must go to left, then up, or a decoder would rebuild other bytes.
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Filters one row with each of PNG's five filters and keeps the one whose bytes, read as signed
// values, sum smallest: the usual heuristic, and good enough for screenshots.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t stride, std::vector<std::uint8_t>& out,
               std::vector<std::uint8_t>& scratch) {
  constexpr std::size_t kPixel = 4;
  scratch.resize(stride);
  // Below zero means nothing is kept yet, so filter 0 is stored first and a later one must be
  // strictly cheaper.
  long best = -1;
  std::size_t bestAt = out.size();
  out.resize(out.size() + 1 + stride);
  for (std::uint8_t filter = 0; filter <= 4; ++filter) {
    long cost = 0;
    for (std::size_t i = 0; i < stride; ++i) {
      // Neighbours are a whole pixel apart, so red is predicted from red; those outside the image
      // count as 0.
      const int left = i >= kPixel ? row[i - kPixel] : 0;
      const int up = above ? above[i] : 0;
      const int upLeft = above && i >= kPixel ? above[i - kPixel] : 0;
      int predicted = 0;
      switch (filter) {
        case 1:
          predicted = left;
          break;
        case 2:
          predicted = up;
          break;
        case 3:
          predicted = (left + up) / 2;
          break;
        case 4:
          predicted = Paeth(left, up, upLeft);
          break;
        default:
          break;
      }
      // The difference wraps at 256 and the decoder's addition wraps back: 5 predicted as 10 is
      // stored as 251 and costs 5.
      const auto v = static_cast<std::uint8_t>(row[i] - predicted);
      scratch[i] = v;
      cost += v < 128 ? v : 256 - v;
    }
    if (best < 0 || cost < best) {
      best = cost;
      out[bestAt] = filter;
      std::copy(scratch.begin(), scratch.end(), out.begin() + static_cast<std::ptrdiff_t>(bestAt + 1));
    }
  }
}

}  // namespace

std::vector<std::uint8_t> PngWriter::Encode(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBe32(header, static_cast<std::uint32_t>(width));
  PutBe32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  PutChunk(out, "IHDR", header);

  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> filtered, scratch;
  filtered.reserve((stride + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba.data() + stride * static_cast<std::size_t>(y);
    FilterRow(row, y > 0 ? row - stride : nullptr, stride, filtered, scratch);
  }

  uLongf size = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<std::uint8_t> z(size);
  if (compress2(z.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()), 6) != Z_OK) return {};
  // compress2 has replaced the worst-case size with the real one; the spare bytes must not get
  // into the chunk.
  z.resize(size);
  PutChunk(out, "IDAT", z);
  PutChunk(out, "IEND", {});
  return out;
}

bool PngWriter::Write(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
                      std::string* error) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    if (error) *error = "image size does not match its pixel data";
    return false;
  }
  const std::vector<std::uint8_t> bytes = Encode(width, height, rgba);
  if (bytes.empty()) {
    if (error) *error = "cannot compress the image";
    return false;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (error) *error = "cannot open " + file.string() + " for writing";
    return false;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only now; the stream is tested
  // after it.
  out.close();
  if (!out) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace frontend
