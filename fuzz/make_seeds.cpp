// Writes the fuzz seeds into the current folder: small pictures, each behind
// the byte that chooses "-CRAZY" (1) or not (0).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

void Patch(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A picture with a ramp palette and a diagonal pattern.
std::vector<uint8_t> Picture(uint32_t width, uint32_t height) {
  std::vector<std::array<uint8_t, 3>> palette;
  for (uint32_t i = 0; i < 256; ++i) {
    palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
  }
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + i / width);
  return MakeBmp(width, height, palette, pixels);
}

// A 1x1 picture whose header declares another size and depth.
std::vector<uint8_t> Declared(uint32_t width, uint32_t height, uint16_t bits) {
  std::vector<uint8_t> bytes = Picture(1, 1);
  Patch(bytes, 18, width, 4);
  Patch(bytes, 22, height, 4);
  Patch(bytes, 28, bits, 2);
  return bytes;
}

std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

void Save(const std::string& name, uint8_t crazy, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> seed = {crazy};
  seed.insert(seed.end(), bytes.begin(), bytes.end());
  WriteFileBytes(name, seed);
}

}  // namespace

int main() {
  Save("plain-4x3", 0, Picture(4, 3));
  Save("padded-13x2", 0, Picture(13, 2));
  Save("single-1x1", 0, Picture(1, 1));
  Save("short-rows-5x4", 0, Prefix(Picture(5, 4), 1078 + 8 * 2 + 3));
  Save("too-wide-321x1", 0, Declared(321, 1, 8));
  Save("top-down-2x-2", 0, Declared(2, 0xFFFFFFFEu, 8));
  Save("depth-24", 0, Declared(2, 2, 24));
  Save("crazy-400x2", 1, Picture(400, 2));
  Save("crazy-256x256", 1, Declared(256, 256, 8));
  std::vector<uint8_t> trailing = Picture(3, 3);
  trailing.insert(trailing.end(), {1, 2, 3});
  Save("trailing-3x3", 0, trailing);
  Save("palette-1077", 0, Prefix(Picture(2, 2), 1077));
  Save("header-cut", 0, Prefix(Picture(2, 2), 40));
  return 0;
}
