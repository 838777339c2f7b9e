// The decoded picture record's helpers shared by the decoders.
#include "image/image.h"

#include <cassert>
#include <cstddef>
#include <string>
#include <utility>

DecodeResult RefuseImage(std::string reason) {
  DecodeResult result;
  result.refusal = std::move(reason);
  return result;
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
  uint8_t* out = image.rgba.data();
  for (std::size_t i = 0; i < image.indices.size(); ++i) {
    const uint8_t index = image.indices[i];
    if (index >= entries) {
      return "pixel (" + std::to_string(i % image.width) + ", " + std::to_string(i / image.width) + ") uses colour " +
             std::to_string(index) + " of a " + std::to_string(entries) + "-colour palette";
    }
    const std::array<uint8_t, 4>& colour = image.palette[index];
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    out[3] = colour[3];
    out += 4;
  }
  return "";
}
