// One decoded picture converted to game colours, by the editor's rule or
// with the converter's options (metric, dithering, see-through, kept
// colours, glow, the brightness chosen), with the figures the report gives.
// Pure.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/colour_metric.h"
#include "core/dither.h"
#include "core/game_palette.h"
#include "image/image.h"

// The smaller mip levels a mip texture holds besides the full size.
constexpr int kSmallerLevels = 3;

// How the pictures of a run are converted.
struct ConversionSettings {
  ColourFlags allowed{};        // the game colours of the chosen rows; at least one
  int brightness = 0;           // percent, the editor's shift
  bool autoBrightness = false;  // choose the brightness instead (core/auto_brightness.h)
  ColourMetric metric = ColourMetric::Sum;
  DitherMethod dither = DitherMethod::None;
  bool seeThrough = false;      // see-through pixels become 255, and no other pixel does
  bool keyColourGiven = false;  // with seeThrough: in pictures without alpha, keyColour is see-through
  uint32_t keyColour = 0;       // 0xRRGGBB
  bool keepExact = false;       // exact game colours keep their index
  bool mipLevels = false;       // also the three smaller levels of a mip texture
};

// True when the settings are the editor's: the sum metric, no dithering,
// nothing see-through, kept or glowing. Such a conversion is the editor's
// byte for byte.
bool IsEditorsConversion(const ConversionSettings& settings, bool withGlow);

struct ConversionFigures {
  // The mean over the pixels that are not see-through of (|db| + |dg| + |dr|) / 3,
  // colour as read vs game colour.
  double meanError = 0;
  uint64_t fullbrightPixels = 0;  // pixels in the palette's fullbright colours (224..255 of the game's), see-through ones aside
  uint64_t shirtPantsPixels = 0;  // pixels in game rows 1 and 6 (16..31, 96..111)
  uint64_t seeThroughPixels = 0;  // pixels that became the see-through 255
  uint64_t glowPixels = 0;        // pixels the glow mask lets use the fullbright colours
  int brightness = 0;             // the brightness the picture was converted with
  // The same leak counts for the smaller levels 1..3, when they were made.
  std::array<uint64_t, kSmallerLevels> mipFullbrightPixels{};
  std::array<uint64_t, kSmallerLevels> mipShirtPantsPixels{};
};

struct ConvertedPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> colours;  // the game colour of each pixel, rows from the top
  // With mipLevels: levels 1..3, (width >> k) x (height >> k) game colours.
  std::array<std::vector<uint8_t>, kSmallerLevels> mipLevels;
  ConversionFigures figures;
};

// The game colours allowed by the rows: 1 for the 16 colours of every row set.
ColourFlags AllowedByRows(const RowFlags& rows);

// The picture converted to the palette's colours with the settings; glow is
// empty or one byte a pixel (not 0: the pixel may also use the palette's
// fullbright colours, rows 14 and 15 of the game's).
//
// With the editor's settings every pixel's colour is shifted by the
// brightness and matched to the nearest allowed game colour by the sum of
// component differences, the lowest game colour among equal sums, as the
// editor's engine matches a palette entry: a picture stored as indices has
// each palette entry matched once, any other each distinct colour once, and
// alpha plays no part. Otherwise the picture match or the dithering of the
// pure core converts it (core/picture_match.h, core/dither.h), in the
// chosen metric. With seeThrough, the picture's alpha is changed first: the
// key colour of a picture without alpha, and index 255 of a picture stored
// in the palette (the game's own see-through mark), become alpha 0.
//
// The smaller mip levels are averaged from the picture (quake/mip_levels.h)
// and matched with the same rows, metric, brightness and rules, without
// dithering.
ConvertedPicture ConvertPicture(Image& image, std::span<const uint8_t> glow, const TargetPalette& palette,
                                const ConversionSettings& settings);
