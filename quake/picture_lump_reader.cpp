// Reading the picture lump.
#include "quake/picture_lump_reader.h"

#include "core/byte_order.h"

namespace {

// Reads a picture as two little-endian signed sides followed by one byte a pixel, and copies no
// pixels: the view it returns is good only while the lump's bytes live. The exact-length test runs
// the same reader and then compares lengths.
constexpr std::size_t kHeaderSize = 8;

}  // namespace

PictureLumpView ReadPictureLump(std::span<const uint8_t> lump) {
  PictureLumpView view;
  if (lump.size() < kHeaderSize) {
    view.problem = "picture lump cut short: " + std::to_string(lump.size()) + " of its 8 header bytes";
    return view;
  }
  const int32_t width = LittleSigned32(lump, 0);
  const int32_t height = LittleSigned32(lump, 4);
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0) {
    view.problem = "picture lump of " + size + " pixels has none";
    return view;
  }
  // Both sides below 2^31: the product fits 64 bits.
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  // The first check leaves at least 8 bytes, so the subtraction cannot wrap below zero. A 2 x 3
  // picture needs 6 bytes here, a lump of 14.
  if (pixels > lump.size() - kHeaderSize) {
    view.problem = "picture lump of " + size + " pixels holds only " + std::to_string(lump.size() - kHeaderSize) +
                   " bytes of them";
    return view;
  }
  view.width = static_cast<uint32_t>(width);
  view.height = static_cast<uint32_t>(height);
  view.pixels = lump.subspan(kHeaderSize, static_cast<std::size_t>(pixels));
  view.read = true;
  return view;
}

bool LooksLikePictureLump(std::span<const uint8_t> bytes) {
  const PictureLumpView view = ReadPictureLump(bytes);
  return view.read && kHeaderSize + view.pixels.size() == bytes.size();
}
