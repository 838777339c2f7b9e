// The benchmarks' pictures and colour sets.
#include "bench/bench_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <utility>

#include "core/bmp_decode.h"

namespace {

Image BlankPicture() {
  Image made;
  made.width = kBenchSide;
  made.height = kBenchSide;
  // resize fills with zeros, alpha included, so the callers set all four bytes of each pixel.
  made.rgba.resize(kBenchSide * kBenchSide * 4);
  return made;
}

Picture DecodedSample(const std::string& name) {
  std::ifstream file(std::string(HUESMITH_SAMPLES_DIR) + "/" + name, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const BmpDecoding decoded = DecodeEditorBmp(bytes, false);
  // A file that cannot be opened raises nothing here and just yields no bytes, hence the test for
  // emptiness beside the refusal.
  if (bytes.empty() || decoded.refusal != BmpRefusal::None) {
    std::fprintf(stderr, "cannot read the sample %s in %s\n", name.c_str(), HUESMITH_SAMPLES_DIR);
    std::exit(1);
  }
  return decoded.picture;
}

}  // namespace

ColourFlags TextureRows() {
  ColourFlags allowed{};
  // 14 rows of 16 colours are the indices 0 to 223; the flags from 224 on keep the 0 of the
  // braces.
  for (int g = 0; g < 224; ++g) allowed[g] = 1;
  return allowed;
}

const Image& PhotoLikePicture() {
  static const Image picture = [] {
    Image made = BlankPicture();
    // The fixed seed and the plain remainder below give the same grain on every run; a library
    // distribution could differ between standard libraries.
    std::mt19937 random(7);
    for (uint32_t y = 0; y < kBenchSide; ++y) {
      for (uint32_t x = 0; x < kBenchSide; ++x) {
        const double u = x / 256.0, v = y / 256.0;
        const auto level = [&](double value) {
          // Adds grain of -8 to +8 and clamps: 30 becomes 22 to 38. The remainder is made an int
          // first, so that subtracting 8 cannot wrap.
          return static_cast<uint8_t>(std::clamp(static_cast<int>(value) + static_cast<int>(random() % 17) - 8, 0, 255));
        };
        uint8_t* at = made.rgba.data() + 4 * (y * kBenchSide + x);
        at[0] = level(30 + 200 * u * v);
        at[1] = level(128 + 100 * std::sin(6 * u + 2 * v));
        at[2] = level(40 + 150 * v * (1 - u));
        at[3] = 255;
      }
    }
    return made;
  }();
  return picture;
}

const Image& GradientPicture() {
  static const Image picture = [] {
    Image made = BlankPicture();
    for (uint32_t y = 0; y < kBenchSide; ++y) {
      for (uint32_t x = 0; x < kBenchSide; ++x) {
        uint8_t* at = made.rgba.data() + 4 * (y * kBenchSide + x);
        at[0] = static_cast<uint8_t>(x);
        at[1] = static_cast<uint8_t>(y);
        // The sum reaches at most 510, so blue runs from 255 down to 0 without wrapping.
        at[2] = static_cast<uint8_t>(255 - (x + y) / 2);
        at[3] = 255;
      }
    }
    return made;
  }();
  return picture;
}

const std::vector<uint32_t>& SpreadColours() {
  // An odd multiplier is one to one on 24-bit numbers.
  static const std::vector<uint32_t> colours = [] {
    std::vector<uint32_t> made(65536);
    // The product wraps at 32 bits, which leaves its low 24 bits right: 1 gives 0x3779B1, 2 gives
    // 0x6EF362.
    for (uint32_t i = 0; i < made.size(); ++i) made[i] = (i * 0x9E3779B1u) & 0xFFFFFF;
    return made;
  }();
  return colours;
}

const Image& SamplePicture(const std::string& name) {
  // Adding to a map does not move its other entries, so references handed out earlier stay valid.
  static std::map<std::string, Image> pictures;
  const auto held = pictures.find(name);
  if (held != pictures.end()) return held->second;
  const Picture decoded = DecodedSample(name);
  Image image;
  image.width = decoded.width;
  image.height = decoded.height;
  for (const Colour& colour : decoded.palette) {
    image.palette.push_back({static_cast<uint8_t>(colour[kRed]), static_cast<uint8_t>(colour[kGreen]),
                             static_cast<uint8_t>(colour[kBlue]), 255});
  }
  // Decoded pictures count columns and rows from 1, while the image's arrays start at 0; appending
  // row by row makes the shift.
  for (uint32_t y = 1; y <= decoded.height; ++y) {
    for (uint32_t x = 1; x <= decoded.width; ++x) {
      const uint8_t index = PixelAt(decoded, x, y);
      image.indices.push_back(index);
      image.rgba.insert(image.rgba.end(), image.palette[index].begin(), image.palette[index].end());
    }
  }
  return pictures.emplace(name, std::move(image)).first->second;
}
