/*
 * Makes pictures for the converter's tests and reads back what a run saved. The pictures draw raw
 * numbers from a seeded std::mt19937, without library distributions, so one seed gives the same
 * pixels everywhere. The readers reduce a file to palette indices and a folder to sorted names,
 * which tests can compare directly.
 */
#include "tests/convert/convert_support.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "core/game_palette.h"
#include "image/decode_image.h"

RunResult RunConvert(const std::string& folder, const std::vector<std::string>& words, RunOptions options) {
  options.program = HUESMITH_CONVERT_PATH;
  return RunHeadless(folder, words, "", options);
}

Image MakePhotoLike(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(std::size_t{width} * height * 4);
  // The edge starts in the middle third: width 96 gives 32 plus 0 to 32. The + 1 keeps the modulus
  // above zero for widths under 3.
  const uint32_t edgeX = width / 3 + random() % (width / 3 + 1);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* pixel = &image.rgba[4 * (std::size_t{y} * width + x)];
      const bool right = x >= edgeX + y / 4;
      const int noise = static_cast<int>(random() % 25) - 12;
      const int ramp[3] = {static_cast<int>(x * 255 / width), static_cast<int>(y * 255 / height),
                           static_cast<int>((x + y) * 127 / (width + height)) + (right ? 120 : 0)};
      // Noise grows from red to blue: -12 becomes -6, -12 and -18.
      for (int k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>(std::clamp(ramp[k] + noise * (k + 1) / 2, 0, 255));
      pixel[3] = 255;
    }
  }
  return image;
}

std::vector<uint8_t> MakeEightBitBmp(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::array<uint8_t, 3>> palette(256);
  for (int i = 0; i < 256; ++i) {
    // 7 is odd, so i * 7 + seed takes each value modulo 256 once, whatever the seed.
    palette[static_cast<std::size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                            static_cast<uint8_t>((i * 7 + seed) % 256)};
  }
  std::vector<uint8_t> pixels(std::size_t{width} * height);
  // Counting through the first 256 pixels uses every entry, provided the picture has that many.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i < 256 ? i : random() % 256);
  return MakeBmp(width, height, palette, pixels);
}

std::vector<uint8_t> SavedGameColours(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height) {
  const DecodeResult decoded = DecodeImage(file);
  if (!decoded.decoded || decoded.image.palette.size() != 256) return {};
  for (std::size_t g = 0; g < 256; ++g) {
    const auto& entry = decoded.image.palette[g];
    if (entry[0] != kGamePalette[g][kRed] || entry[1] != kGamePalette[g][kGreen] || entry[2] != kGamePalette[g][kBlue]) {
      return {};
    }
  }
  // Set only after the whole palette matched; an empty result for a wrong palette leaves both
  // untouched.
  width = decoded.image.width;
  height = decoded.image.height;
  return decoded.image.indices;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}
