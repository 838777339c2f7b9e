// The decoded picture record's helpers shared by the decoders.
#include "image/image.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

DecodeResult RefuseImage(std::string problem) {
  DecodeResult result;
  result.problem = std::move(problem);
  return result;
}

PictureHeader RefuseHeader(std::string problem) {
  PictureHeader header;
  header.problem = std::move(problem);
  return header;
}

std::string CheckImageSize(int64_t width, int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0) return "picture size " + size + " has no pixels";
  if (width > kMaxImageSide || height > kMaxImageSide) {
    return "picture is " + size + " pixels, larger than " + std::to_string(kMaxImageSide) + " x " +
           std::to_string(kMaxImageSide);
  }
  return "";
}

void AllocateImage(Image& image, uint32_t width, uint32_t height, bool indexed) {
  assert(CheckImageSize(width, height).empty());
  // Both sides are at most 2^14, so the pixel count fits 2^28 and the byte count 2^30.
  const std::size_t pixels = std::size_t{width} * height;
  image.width = width;
  image.height = height;
  image.rgba.assign(pixels * 4, 0);
  if (indexed) image.indices.assign(pixels, 0);
}

std::string PaintIndexedImage(Image& image) {
  assert(image.indices.size() * 4 == image.rgba.size());
  const std::size_t entries = image.palette.size();
  assert(entries <= 256);
  // Every byte value gets a colour, so the loop below needs no branch; the
  // ones past the palette are found first.
  std::array<std::array<uint8_t, 4>, 256> colours{};
  std::copy(image.palette.begin(), image.palette.end(), colours.begin());
  if (entries < 256) {
    const auto past = std::find_if(image.indices.begin(), image.indices.end(),
                                   [entries](uint8_t index) { return index >= entries; });
    if (past != image.indices.end()) {
      const std::size_t i = static_cast<std::size_t>(past - image.indices.begin());
      return "pixel (" + std::to_string(i % image.width) + ", " + std::to_string(i / image.width) + ") uses colour " +
             std::to_string(*past) + " of a " + std::to_string(entries) + "-colour palette";
    }
  }
  uint8_t* out = image.rgba.data();
  for (const uint8_t index : image.indices) {
    std::memcpy(out, colours[index].data(), 4);
    out += 4;
  }
  return "";
}
