// The layout of the saved files and the names of their versions.
#include "core/saved_file.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/byte_order.h"
#include "core/paths.h"

namespace {

constexpr uint32_t kHeaderSize = 54;
constexpr uint32_t kPaletteSize = 1024;

void AppendHeader(std::vector<uint8_t>& bytes, uint32_t width, uint32_t height, uint32_t dataSize) {
  bytes.push_back('B');
  bytes.push_back('M');
  AppendLittle32(bytes, kHeaderSize + kPaletteSize + dataSize);  // bfSize
  AppendLittle32(bytes, 0);                                      // bfReserved1, 2
  AppendLittle32(bytes, kHeaderSize + kPaletteSize);             // bfOffBits
  AppendLittle32(bytes, 40);                                     // biSize
  AppendLittle32(bytes, width);
  AppendLittle32(bytes, height);  // positive: bottom row first
  AppendLittle16(bytes, 1);       // biPlanes
  AppendLittle16(bytes, 8);       // biBitCount
  AppendLittle32(bytes, 0);       // biCompression
  AppendLittle32(bytes, dataSize);
  for (int field = 0; field < 4; ++field) AppendLittle32(bytes, 0);  // resolution, colour counts
}

void AppendPalette(std::vector<uint8_t>& bytes, const Palette& palette) {
  const std::size_t start = bytes.size();
  bytes.resize(start + kPaletteSize, 0);
  uint8_t* out = bytes.data() + start;
  for (const Colour& entry : palette) {
    out[0] = static_cast<uint8_t>(entry[kBlue]);
    out[1] = static_cast<uint8_t>(entry[kGreen]);
    out[2] = static_cast<uint8_t>(entry[kRed]);
    out += 4;
  }
}

// Bottom row first, each row padded with zeros to a multiple of 4 bytes.
void AppendPixels(std::vector<uint8_t>& bytes, const Picture& picture, const PaletteMap& map) {
  const uint32_t width = picture.width;
  const std::size_t stride = std::size_t{width} + RowPadding(width);
  // A byte table: the loop then does not have to convert every entry.
  std::array<uint8_t, 256> bytesOf;
  std::transform(map.begin(), map.end(), bytesOf.begin(), [](int16_t entry) { return static_cast<uint8_t>(entry); });
  const uint8_t* table = bytesOf.data();
  const std::size_t start = bytes.size();
  bytes.resize(start + stride * picture.height, 0);
  if (width == 0) return;
  uint8_t* out = bytes.data() + start;
  const uint8_t* pixels = picture.pixels.data();
  for (uint32_t y = picture.height; y >= 1; --y) {
    const uint8_t* row = pixels + static_cast<std::size_t>(y) * (width + 1) + 1;
    for (uint32_t x = 0; x < width; ++x) out[x] = table[row[x]];
    out += stride;
  }
}

// Where to cut text to at most limit bytes: at limit, or before the UTF-8
// character that the cut would split, so that a host name in UTF-8 keeps
// whole characters. Bytes that are not UTF-8 are cut at limit as they stand.
std::size_t Utf8SafeCut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  auto isContinuation = [&](std::size_t i) { return (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80; };
  std::size_t start = limit;
  while (start > 0 && limit - start < 3 && isContinuation(start)) --start;
  if (start == limit || isContinuation(start)) return limit;
  // The bytes from start on form one character when its lead byte says so.
  const uint8_t lead = static_cast<uint8_t>(text[start]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return start + length > limit ? start : limit;
}

}  // namespace

std::string VersionBase(std::string_view pictureName) {
  std::string_view base = NameOf(pictureName, kDosSeparators);
  base = base.substr(0, base.find('.'));
  return std::string(base.substr(0, Utf8SafeCut(base, kVersionBaseBytes)));
}

std::string VersionName(std::string_view base, char version) {
  std::string name(base);
  name += '_';
  name += version;
  name += ".BMP";
  return name;
}

uint64_t SavedFileLength(uint32_t width, uint32_t height) {
  return kHeaderSize + kPaletteSize + (uint64_t{width} + RowPadding(width)) * height;
}

std::vector<uint8_t> BmpFileBytes(const Picture& picture, const Palette& palette, const PaletteMap& map) {
  const uint64_t length = SavedFileLength(picture.width, picture.height);
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(length));
  AppendHeader(bytes, picture.width, picture.height, static_cast<uint32_t>(length - kHeaderSize - kPaletteSize));
  AppendPalette(bytes, palette);
  AppendPixels(bytes, picture, map);
  return bytes;
}

std::vector<uint8_t> SavedFileBytes(const Picture& picture, const PaletteMap& colourMap) {
  return BmpFileBytes(picture, kGamePalette, colourMap);
}
