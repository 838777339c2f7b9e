// The conversion of one picture: the editor's colour match over its palette,
// or the picture match over its distinct colours.
#include "convert/conversion.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <span>

#include "palette/colour_match.h"
#include "palette/picture_match.h"

namespace {

Colour ColourOf(const uint8_t* rgba) {
  return {static_cast<int16_t>(rgba[2]), static_cast<int16_t>(rgba[1]), static_cast<int16_t>(rgba[0])};
}

// Sum of the three component differences between a colour and a game colour.
int DistanceSum(const Colour& colour, int16_t game) {
  const Colour& target = kGamePalette[static_cast<std::size_t>(game)];
  return std::abs(colour[kBlue] - target[kBlue]) + std::abs(colour[kGreen] - target[kGreen]) +
         std::abs(colour[kRed] - target[kRed]);
}

bool IsFullbright(uint8_t game) { return game >= 224; }
bool IsShirtOrPants(uint8_t game) { return game / 16 == 1 || game / 16 == 6; }

ConversionFigures FiguresFrom(uint64_t distanceTotal, uint64_t pixels, uint64_t fullbright, uint64_t shirtPants) {
  ConversionFigures figures;
  figures.meanError = pixels == 0 ? 0.0 : static_cast<double>(distanceTotal) / (3.0 * static_cast<double>(pixels));
  figures.fullbrightPixels = fullbright;
  figures.shirtPantsPixels = shirtPants;
  return figures;
}

// Each palette entry once, then every pixel through the map.
void ConvertIndexed(const Image& image, const ColourFlags& allowed, int brightness, ConvertedPicture& converted) {
  std::array<Colour, 256> palette{};
  for (std::size_t i = 0; i < image.palette.size(); ++i) palette[i] = ColourOf(image.palette[i].data());
  std::array<int16_t, 256> map{};
  const std::size_t entries = image.palette.size();
  MatchColours(std::span<const Colour>(palette.data(), entries), allowed, brightness,
               std::span<int16_t>(map.data(), entries));
  std::array<uint8_t, 256> bytes{};
  for (std::size_t i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(map[i]);
  std::transform(image.indices.begin(), image.indices.end(), converted.colours.begin(),
                 [&bytes](uint8_t index) { return bytes[index]; });
}

// Each distinct colour once, through the converter's picture match with the
// editor's distance and no other rule (no glow, see-through or kept colours).
void ConvertTruecolour(const Image& image, const ColourFlags& allowed, int brightness, ConvertedPicture& converted) {
  SourcePixels source;
  source.width = image.width;
  source.height = image.height;
  source.rgba = image.rgba;
  ColourChoice choice;
  choice.metric = ColourMetric::Sum;
  choice.brightness = brightness;
  choice.allowed = allowed;
  converted.colours = MatchPicture(source, choice);
}

}  // namespace

ColourFlags AllowedByRows(const RowFlags& rows) {
  ColourFlags allowed{};
  for (std::size_t g = 0; g < 256; ++g) allowed[g] = rows[g / 16] != 0 ? 1 : 0;
  return allowed;
}

ConvertedPicture ConvertImage(const Image& image, const ColourFlags& allowed, int brightness) {
  ConvertedPicture converted;
  converted.width = image.width;
  converted.height = image.height;
  converted.colours.assign(std::size_t{image.width} * image.height, 0);
  if (!image.indices.empty()) {
    ConvertIndexed(image, allowed, brightness, converted);
  } else {
    ConvertTruecolour(image, allowed, brightness, converted);
  }
  converted.figures = MeasureConversion(image, converted.colours);
  return converted;
}

ConversionFigures MeasureConversion(const Image& image, const std::vector<uint8_t>& colours) {
  uint64_t distanceTotal = 0;
  uint64_t fullbright = 0;
  uint64_t shirtPants = 0;
  if (!image.indices.empty()) {
    // Pixels of one palette entry all became the same game colour.
    std::array<uint64_t, 256> uses{};
    std::array<uint8_t, 256> gameOf{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      ++uses[image.indices[i]];
      gameOf[image.indices[i]] = colours[i];
    }
    for (std::size_t entry = 0; entry < image.palette.size(); ++entry) {
      if (uses[entry] == 0) continue;
      const uint8_t game = gameOf[entry];
      distanceTotal += uses[entry] * static_cast<uint64_t>(DistanceSum(ColourOf(image.palette[entry].data()), game));
      if (IsFullbright(game)) fullbright += uses[entry];
      if (IsShirtOrPants(game)) shirtPants += uses[entry];
    }
  } else {
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const uint8_t game = colours[i];
      distanceTotal += static_cast<uint64_t>(DistanceSum(ColourOf(&image.rgba[4 * i]), game));
      fullbright += IsFullbright(game) ? 1 : 0;
      shirtPants += IsShirtOrPants(game) ? 1 : 0;
    }
  }
  return FiguresFrom(distanceTotal, colours.size(), fullbright, shirtPants);
}
