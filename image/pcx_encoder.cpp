// PCX encoder.
#include "image/pcx_encoder.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "core/byte_order.h"

namespace {

// Builds the file front to back in the caller's vector: a zeroed 128-byte header filled in place,
// then each row, padded and run-length coded onto the end, then the marker and 768 palette bytes.
// One line buffer serves all rows, and a run stops at the end of its line.
constexpr std::size_t kHeaderSize = 128;
constexpr uint32_t kLargestSide = 65535;
constexpr uint8_t kRunMark = 0xC0;
// The count shares its byte with the two mark bits, which leaves six bits for it.
constexpr std::size_t kLongestRun = 63;

// For example, 5 5 5 0xC8 7 becomes C3 05, C1 C8, 07.
void EncodeLine(std::span<const uint8_t> line, std::vector<uint8_t>& out) {
  for (std::size_t x = 0; x < line.size();) {
    const uint8_t value = line[x];
    std::size_t run = 1;
    while (run < kLongestRun && x + run < line.size() && line[x + run] == value) ++run;
    // A value with both top bits set would read as a count: it always goes in a pair.
    if (run > 1 || value >= kRunMark) out.push_back(static_cast<uint8_t>(kRunMark | run));
    out.push_back(value);
    x += run;
  }
}

}  // namespace

std::string EncodePcx(uint32_t width, uint32_t height, std::span<const uint8_t> indices,
                      std::span<const std::array<uint8_t, 3>> palette, std::vector<uint8_t>& pcx) {
  pcx.clear();
  if (width == 0 || height == 0) return "a PCX picture needs at least one pixel";
  if (width > kLargestSide || height > kLargestSide) {
    return "a PCX picture is at most " + std::to_string(kLargestSide) + " pixels wide and high";
  }
  assert(indices.size() == std::size_t{width} * height);
  assert(!palette.empty() && palette.size() <= 256);
  const uint32_t lineSize = width + (width & 1);
  pcx.assign(kHeaderSize, 0);
  // Points into pcx's storage, so it must not be used once EncodeLine has begun to grow the
  // vector.
  const std::span<uint8_t> header(pcx);
  header[0] = 0x0A;
  header[1] = 5;  // version 3.0 and later: with the 256-colour palette
  header[2] = 1;  // RLE
  header[3] = 8;
  // The header holds the last column and row, counted from the zero corner left at offsets 4 and
  // 6: width 320 is stored as 319.
  PutLittle16(header, 8, static_cast<uint16_t>(width - 1));
  PutLittle16(header, 10, static_cast<uint16_t>(height - 1));
  PutLittle16(header, 12, 72);
  PutLittle16(header, 14, 72);
  // The header's own 16 colours: the palette's first, for readers of old pictures.
  for (std::size_t i = 0; i < 16 && i < palette.size(); ++i) std::copy(palette[i].begin(), palette[i].end(), &header[16 + 3 * i]);
  header[65] = 1;
  PutLittle16(header, 66, static_cast<uint16_t>(lineSize));
  PutLittle16(header, 68, 1);  // a colour palette
  std::vector<uint8_t> line(lineSize);
  for (uint32_t y = 0; y < height; ++y) {
    const auto row = indices.subspan(std::size_t{y} * width, width);
    std::copy(row.begin(), row.end(), line.begin());
    // Fills the padding byte of an odd width; for an even one it rewrites the same pixel.
    line.back() = row.back();
    EncodeLine(line, pcx);
  }
  pcx.push_back(0x0C);
  for (std::size_t i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) pcx.push_back(i < palette.size() ? palette[i][c] : 0);
  }
  return "";
}
