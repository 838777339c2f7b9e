// Writes the fuzz seeds into the current folder: small pictures, each behind
// the byte that chooses "-CRAZY" (1) or not (0).
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Store(std::vector<uint8_t>& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A picture of the given size and depth with a ramp palette and a diagonal pattern.
std::vector<uint8_t> Picture(uint8_t crazy, uint32_t width, uint32_t height, uint16_t bits, uint32_t rows) {
  const uint32_t padding = width % 4 == 0 ? 0 : 4 - width % 4;
  const uint32_t dataSize = (width + padding) * rows;
  std::vector<uint8_t> bytes = {crazy, 'B', 'M'};
  Store(bytes, 1078 + dataSize, 4);
  Store(bytes, 0, 4);
  Store(bytes, 1078, 4);
  Store(bytes, 40, 4);
  Store(bytes, width, 4);
  Store(bytes, height, 4);
  Store(bytes, 1, 2);
  Store(bytes, bits, 2);
  for (int i = 0; i < 6; ++i) Store(bytes, i == 1 ? dataSize : 0, 4);
  for (uint32_t i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<uint8_t>(i));
    bytes.push_back(static_cast<uint8_t>(255 - i));
    bytes.push_back(static_cast<uint8_t>(i * 7));
    bytes.push_back(0);
  }
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < width; ++x) bytes.push_back(static_cast<uint8_t>(x + y));
    for (uint32_t i = 0; i < padding; ++i) bytes.push_back(0);
  }
  return bytes;
}

void Save(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main() {
  Save("plain-4x3", Picture(0, 4, 3, 8, 3));
  Save("padded-13x2", Picture(0, 13, 2, 8, 2));
  Save("single-1x1", Picture(0, 1, 1, 8, 1));
  Save("short-rows-5x4", Picture(0, 5, 4, 8, 2));
  Save("too-wide-321x1", Picture(0, 321, 1, 8, 0));
  Save("top-down-2x-2", Picture(0, 2, 0xFFFFFFFEu, 8, 0));
  Save("depth-24", Picture(0, 2, 2, 24, 0));
  Save("crazy-400x2", Picture(1, 400, 2, 8, 2));
  Save("crazy-256x256", Picture(1, 256, 256, 8, 0));

  std::vector<uint8_t> trailing = Picture(0, 3, 3, 8, 3);
  trailing.insert(trailing.end(), {1, 2, 3});
  Save("trailing-3x3", trailing);

  std::vector<uint8_t> lastByteMissing = Picture(0, 2, 2, 8, 0);
  lastByteMissing.pop_back();
  Save("palette-1077", lastByteMissing);

  std::vector<uint8_t> headerCut = Picture(0, 2, 2, 8, 0);
  headerCut.resize(1 + 40);
  Save("header-cut", headerCut);
  return 0;
}
