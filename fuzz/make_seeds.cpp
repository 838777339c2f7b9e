// Writes the fuzz seeds into the current folder: small pictures, each behind
// the byte that chooses "-CRAZY" (1) or not (0). The pictures are laid out
// by the program's own saved-file layout; only the pure core is needed.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/picture.h"
#include "core/saved_file.h"

namespace {

void Patch(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A picture with a ramp palette and a diagonal pattern.
std::vector<uint8_t> MakePicture(uint32_t width, uint32_t height) {
  Picture picture{};
  picture.width = width;
  picture.height = height;
  for (uint32_t i = 0; i < 256; ++i) {
    picture.palette[i] = {static_cast<int16_t>(i), static_cast<int16_t>(255 - i), static_cast<int16_t>((i * 7) % 256)};
  }
  picture.pixels.assign((std::size_t{width} + 1) * (height + 1), 0);
  std::size_t i = 0;
  for (uint32_t y = 1; y <= height; ++y) {
    for (uint32_t x = 1; x <= width; ++x, ++i) {
      picture.pixels[std::size_t{y} * (width + 1) + x] = static_cast<uint8_t>(i + i / width);
    }
  }
  PaletteMap identity;
  for (int c = 0; c < 256; ++c) identity[static_cast<std::size_t>(c)] = static_cast<int16_t>(c);
  return BmpFileBytes(picture, picture.palette, identity);
}

// A 1x1 picture whose header declares another size and depth.
std::vector<uint8_t> Declared(uint32_t width, uint32_t height, uint16_t bits) {
  std::vector<uint8_t> bytes = MakePicture(1, 1);
  Patch(bytes, 18, width, 4);
  Patch(bytes, 22, height, 4);
  Patch(bytes, 28, bits, 2);
  return bytes;
}

std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

bool Save(const std::string& name, uint8_t crazy, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.put(static_cast<char>(crazy));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main() {
  std::vector<uint8_t> trailing = MakePicture(3, 3);
  trailing.insert(trailing.end(), {1, 2, 3});
  const bool saved = Save("plain-4x3", 0, MakePicture(4, 3)) && Save("padded-13x2", 0, MakePicture(13, 2)) &&
                     Save("single-1x1", 0, MakePicture(1, 1)) &&
                     Save("short-rows-5x4", 0, Prefix(MakePicture(5, 4), 1078 + 8 * 2 + 3)) &&
                     Save("too-wide-321x1", 0, Declared(321, 1, 8)) &&
                     Save("top-down-2x-2", 0, Declared(2, 0xFFFFFFFEu, 8)) &&
                     Save("depth-24", 0, Declared(2, 2, 24)) && Save("crazy-400x2", 1, MakePicture(400, 2)) &&
                     Save("crazy-256x256", 1, Declared(256, 256, 8)) && Save("trailing-3x3", 0, trailing) &&
                     Save("palette-1077", 0, Prefix(MakePicture(2, 2), 1077)) &&
                     Save("header-cut", 0, Prefix(MakePicture(2, 2), 40));
  if (!saved) {
    std::fputs("huesmith-fuzz-seeds: cannot write the seeds here\n", stderr);
    return 1;
  }
  return 0;
}
