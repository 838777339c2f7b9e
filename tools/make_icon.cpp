// Writes the C++ source of the window's icon (host/window_icon.h): the game
// palette as a 16x16 grid of swatches, colour g in row g / 16 and column
// g % 16, each swatch 3x3 pixels with a transparent pixel after it.
//
//   huesmith-icon OUTPUT.cpp
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/game_palette.h"
#include "host/window_icon.h"

namespace {

constexpr int kSize = kWindowIconSize;
constexpr int kCell = kSize / 16;
static_assert(kCell * 16 == kSize, "the icon holds 16 whole swatches a row");

uint32_t IconPixel(int x, int y) {
  if (x % kCell == kCell - 1 || y % kCell == kCell - 1) return 0;  // the gap: transparent
  const Colour& colour = kGamePalette[static_cast<std::size_t>((y / kCell) * 16 + x / kCell)];
  return 0xFF000000u | static_cast<uint32_t>(colour[kRed]) << 16 | static_cast<uint32_t>(colour[kGreen]) << 8 |
         static_cast<uint32_t>(colour[kBlue]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: huesmith-icon OUTPUT.cpp\n", stderr);
    return 2;
  }
  std::string source =
      "// Made by tools/make_icon.cpp from the game palette; do not edit.\n"
      "#include \"host/window_icon.h\"\n\n"
      "const std::array<uint32_t, kWindowIconSize * kWindowIconSize> kWindowIcon = {\n";
  char number[16];
  for (int y = 0; y < kSize; ++y) {
    source += "   ";
    for (int x = 0; x < kSize; ++x) {
      std::snprintf(number, sizeof number, " 0x%08X,", static_cast<unsigned>(IconPixel(x, y)));
      source += number;
      if (x % 8 == 7 && x + 1 < kSize) source += "\n   ";
    }
    source += "\n";
  }
  source += "};\n";
  std::FILE* file = std::fopen(argv[1], "wb");
  const bool written = file != nullptr && std::fwrite(source.data(), 1, source.size(), file) == source.size();
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "huesmith-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
