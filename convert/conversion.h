// One decoded picture converted to game colours by the editor's rule, with
// the figures the report gives. Pure.
#pragma once
#include <cstdint>
#include <vector>

#include "image/image.h"
#include "palette/game_palette.h"

struct ConversionFigures {
  double meanError = 0;           // mean over pixels of (|db| + |dg| + |dr|) / 3, colour as read vs game colour
  uint64_t fullbrightPixels = 0;  // pixels in game rows 14 and 15 (224..255)
  uint64_t shirtPantsPixels = 0;  // pixels in game rows 1 and 6 (16..31, 96..111)
};

struct ConvertedPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> colours;  // the game colour of each pixel, rows from the top
  ConversionFigures figures;
};

// The game colours allowed by the rows: 1 for the 16 colours of every row set.
ColourFlags AllowedByRows(const RowFlags& rows);

// Every pixel's colour shifted by brightness (percent) and matched to the
// nearest allowed game colour, as the editor's engine matches a palette
// entry: the smallest sum of component differences, the lowest game colour
// among equal sums. A picture stored as indices has each palette entry
// matched once; any other has each distinct colour matched once. At least
// one colour must be allowed. Alpha plays no part.
ConvertedPicture ConvertImage(const Image& image, const ColourFlags& allowed, int brightness);

// The report's figures of a converted picture against the decoded one.
ConversionFigures MeasureConversion(const Image& image, const std::vector<uint8_t>& colours);
