// The conversion of one picture: the editor's colour match over its palette
// or the picture match over its distinct colours for the editor's settings;
// the core's picture match and dithering with the converter's options.
#include "convert/conversion.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "core/auto_brightness.h"
#include "core/colour_match.h"
#include "core/picture_match.h"
#include "quake/mip_levels.h"

namespace {

Colour ColourOf(const uint8_t* rgba) {
  return {static_cast<int16_t>(rgba[2]), static_cast<int16_t>(rgba[1]), static_cast<int16_t>(rgba[0])};
}

// Sum of the three component differences between a colour and a game colour.
int DistanceSum(const Palette& gameColours, const Colour& colour, int16_t game) {
  const Colour& target = gameColours[static_cast<std::size_t>(game)];
  return std::abs(colour[kBlue] - target[kBlue]) + std::abs(colour[kGreen] - target[kGreen]) +
         std::abs(colour[kRed] - target[kRed]);
}

bool IsShirtOrPants(uint8_t game) { return game / 16 == 1 || game / 16 == 6; }
bool IsSeeThrough(const uint8_t* rgba, bool seeThrough) { return seeThrough && rgba[3] < kOpaqueAlpha; }

SourcePixels SourceOf(const Image& image, std::span<const uint8_t> glow) {
  SourcePixels source;
  source.width = image.width;
  source.height = image.height;
  source.rgba = image.rgba;
  source.palette = image.palette;
  source.indices = image.indices;
  source.glow = glow;
  return source;
}

// Each palette entry once with the editor's match, then every pixel through the map.
void ConvertIndexed(const Image& image, const TargetPalette& target, const ColourFlags& allowed, int brightness,
                    ConvertedPicture& converted) {
  std::array<Colour, 256> palette{};
  for (std::size_t i = 0; i < image.palette.size(); ++i) palette[i] = ColourOf(image.palette[i].data());
  std::array<int16_t, 256> map{};
  const std::size_t entries = image.palette.size();
  MatchColours(target, std::span<const Colour>(palette.data(), entries), allowed, brightness,
               std::span<int16_t>(map.data(), entries));
  std::array<uint8_t, 256> bytes{};
  for (std::size_t i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(map[i]);
  std::transform(image.indices.begin(), image.indices.end(), converted.colours.begin(),
                 [&bytes](uint8_t index) { return bytes[index]; });
}

// A picture stored as indices with no dithering: what a pixel becomes
// depends only on its index and whether it may glow, so the palette entries
// are matched as a picture of their own, a row of ordinary pixels and a row
// of glowing ones, and every pixel takes its entry's colour.
std::vector<uint8_t> MatchByEntries(const Image& image, std::span<const uint8_t> glow, const ColourChoice& choice) {
  const std::size_t entries = image.palette.size();
  const std::size_t rows = glow.empty() ? 1 : 2;
  std::vector<uint8_t> rgba(4 * entries * rows), indices(entries * rows), entryGlow;
  if (!glow.empty()) entryGlow.assign(entries * rows, 0);
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t entry = 0; entry < entries; ++entry) {
      const std::size_t at = row * entries + entry;
      std::copy(image.palette[entry].begin(), image.palette[entry].end(), rgba.begin() + 4 * at);
      indices[at] = static_cast<uint8_t>(entry);
      if (!glow.empty()) entryGlow[at] = static_cast<uint8_t>(row);
    }
  }
  SourcePixels source;
  source.width = static_cast<uint32_t>(entries);
  source.height = static_cast<uint32_t>(rows);
  source.rgba = rgba;
  source.palette = image.palette;
  source.indices = indices;
  source.glow = entryGlow;
  const std::vector<uint8_t> matched = MatchPicture(source, choice);
  std::vector<uint8_t> colours(image.indices.size());
  for (std::size_t p = 0; p < colours.size(); ++p) {
    const std::size_t row = !glow.empty() && glow[p] != 0 ? 1 : 0;
    colours[p] = matched[row * entries + image.indices[p]];
  }
  return colours;
}

// The see-through rules that alpha does not carry, turned into alpha 0: the
// key colour of a picture without alpha, and index 255 of a picture stored
// in the palette. Afterwards alpha alone says what is see-through.
void MarkSeeThrough(Image& image, const TargetPalette& palette, const ConversionSettings& settings) {
  const bool keyed = settings.keyColourGiven && !image.hasAlpha;
  const bool gameSeeThrough = HoldsGameSeeThrough(SourceOf(image, {}), palette);
  const auto isKey = [&](const uint8_t* rgba) {
    return keyed && PackRgb(rgba[0], rgba[1], rgba[2]) == settings.keyColour;
  };
  bool marked = false;
  if (!image.indices.empty()) {
    for (std::size_t entry = 0; entry < image.palette.size(); ++entry) {
      auto& colour = image.palette[entry];
      if ((gameSeeThrough && entry == kSeeThroughIndex) || isKey(colour.data())) {
        colour[3] = 0;
        marked = true;
      }
    }
    if (marked) {
      for (std::size_t p = 0; p < image.indices.size(); ++p) image.rgba[4 * p + 3] = image.palette[image.indices[p]][3];
    }
  } else if (keyed) {
    for (std::size_t p = 0; 4 * p < image.rgba.size(); ++p) {
      if (!isKey(&image.rgba[4 * p])) continue;
      image.rgba[4 * p + 3] = 0;
      marked = true;
    }
  }
  if (marked) image.hasAlpha = true;
}

// The figures of the full size against the picture as read. byEntry: the
// pixels of one palette entry all became the same game colour.
ConversionFigures MeasureConversion(const Image& image, std::span<const uint8_t> colours, std::span<const uint8_t> glow,
                                    const TargetPalette& palette, bool seeThrough, bool byEntry) {
  ConversionFigures figures;
  uint64_t distanceTotal = 0;
  uint64_t shown = 0;
  // What each game colour counts as, looked up per pixel: the palette is
  // read once, not pixel by pixel.
  const Palette gameColours = palette.colours;
  std::array<uint8_t, 256> fullbright{}, shirtPants{};
  for (int g = 0; g < 256; ++g) {
    fullbright[static_cast<std::size_t>(g)] = IsFullbright(palette, g) ? 1 : 0;
    shirtPants[static_cast<std::size_t>(g)] = IsShirtOrPants(static_cast<uint8_t>(g)) ? 1 : 0;
  }
  const auto count = [&](const uint8_t* rgba, uint8_t game, uint64_t pixels) {
    if (IsSeeThrough(rgba, seeThrough)) {
      figures.seeThroughPixels += pixels;
      return;
    }
    shown += pixels;
    distanceTotal += pixels * static_cast<uint64_t>(DistanceSum(gameColours, ColourOf(rgba), game));
    figures.fullbrightPixels += pixels * fullbright[game];
    figures.shirtPantsPixels += pixels * shirtPants[game];
  };
  if (byEntry) {
    std::array<uint64_t, 256> uses{};
    std::array<uint8_t, 256> gameOf{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      ++uses[image.indices[i]];
      gameOf[image.indices[i]] = colours[i];
    }
    for (std::size_t entry = 0; entry < image.palette.size(); ++entry) {
      if (uses[entry] != 0) count(image.palette[entry].data(), gameOf[entry], uses[entry]);
    }
  } else {
    for (std::size_t i = 0; i < colours.size(); ++i) count(&image.rgba[4 * i], colours[i], 1);
  }
  for (std::size_t i = 0; i < glow.size(); ++i) {
    figures.glowPixels += glow[i] != 0 && !IsSeeThrough(&image.rgba[4 * i], seeThrough) ? 1 : 0;
  }
  figures.meanError = shown == 0 ? 0.0 : static_cast<double>(distanceTotal) / (3.0 * static_cast<double>(shown));
  return figures;
}

// The smaller levels, each matched like the full size, and their leak counts.
void ConvertMipLevels(const Image& image, std::span<const uint8_t> glow, const ColourChoice& choice,
                      ConvertedPicture& converted) {
  const MipSources sources = MakeMipLevels(image, glow, choice.seeThrough);
  for (int k = 0; k < kSmallerLevels; ++k) {
    const Image& level = sources.levels[k];
    std::vector<uint8_t>& colours = converted.mipLevels[k];
    colours = MatchPicture(SourceOf(level, sources.glow[k]), choice);
    for (std::size_t p = 0; p < colours.size(); ++p) {
      if (IsSeeThrough(&level.rgba[4 * p], choice.seeThrough)) continue;
      converted.figures.mipFullbrightPixels[k] += IsFullbright(choice.palette, colours[p]) ? 1 : 0;
      converted.figures.mipShirtPantsPixels[k] += IsShirtOrPants(colours[p]) ? 1 : 0;
    }
  }
}

}  // namespace

ColourFlags AllowedByRows(const RowFlags& rows) {
  ColourFlags allowed{};
  for (std::size_t g = 0; g < 256; ++g) allowed[g] = rows[g / 16] != 0 ? 1 : 0;
  return allowed;
}

bool IsEditorsConversion(const ConversionSettings& settings, bool withGlow) {
  return settings.metric == ColourMetric::Sum && settings.dither == DitherMethod::None && !settings.seeThrough &&
         !settings.keepExact && !withGlow;
}

ConvertedPicture ConvertPicture(Image& image, std::span<const uint8_t> glow, const TargetPalette& palette,
                                const ConversionSettings& settings) {
  if (settings.seeThrough) MarkSeeThrough(image, palette, settings);
  ColourChoice choice;
  choice.palette = palette;
  choice.metric = settings.metric;
  choice.brightness = settings.brightness;
  choice.allowed = settings.allowed;
  // Glowing pixels may use the fullbright colours besides the chosen rows.
  choice.glowAllowed = settings.allowed;
  std::fill(choice.glowAllowed.begin() + FirstFullbright(palette), choice.glowAllowed.end(), 1);
  choice.seeThrough = settings.seeThrough;
  choice.keepExact = settings.keepExact;
  const SourcePixels source = SourceOf(image, glow);
  if (settings.autoBrightness) choice.brightness = ChooseBrightness(source, choice, settings.metric).brightness;

  ConvertedPicture converted;
  converted.width = image.width;
  converted.height = image.height;
  if (IsEditorsConversion(settings, !glow.empty())) {
    if (!image.indices.empty()) {
      converted.colours.assign(std::size_t{image.width} * image.height, 0);
      ConvertIndexed(image, palette, settings.allowed, choice.brightness, converted);
    } else {
      converted.colours = MatchPicture(source, choice);
    }
  } else if (settings.dither != DitherMethod::None) {
    converted.colours = DitherPicture(source, choice, settings.dither);
  } else if (!image.indices.empty()) {
    converted.colours = MatchByEntries(image, glow, choice);
  } else {
    converted.colours = MatchPicture(source, choice);
  }
  const bool byEntry = !image.indices.empty() && glow.empty() && settings.dither == DitherMethod::None;
  converted.figures = MeasureConversion(image, converted.colours, glow, palette, settings.seeThrough, byEntry);
  converted.figures.brightness = choice.brightness;
  if (settings.mipLevels) ConvertMipLevels(image, glow, choice, converted);
  return converted;
}
