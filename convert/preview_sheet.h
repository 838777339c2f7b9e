// The preview sheet of a converted picture: one RGB picture that shows the
// source, the conversion, its error as a heat map with its scale, the pixels
// the game treats specially (fullbright, shirt and pants), and the
// conversion as the game draws it at four levels of its colour map, each
// panel under a one-line caption in the program's own 8x8 font. Pure.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "core/colour_metric.h"
#include "core/light_table.h"
#include "image/image.h"

// The panels, in the order of the grid: four across, two down.
enum PreviewPanel {
  kSourcePanel,
  kConvertedPanel,
  kErrorPanel,
  kLeakPanel,
  kLightFullPanel,  // then 3/4, 1/2 and 1/4 of full light, as kPreviewLightLevels
  kPanelCount = kLightFullPanel + 4,
};

// A sheet is at most this wide, whatever the picture's size.
constexpr uint32_t kMostSheetWidth = 2048;

// The colours the leak panel marks pixels in; every other pixel is grey.
constexpr std::array<uint8_t, 3> kFullbrightMark = {255, 0, 255};
constexpr std::array<uint8_t, 3> kShirtPantsMark = {0, 255, 255};

struct SheetPoint {
  uint32_t x = 0;
  uint32_t y = 0;
};

// Where everything stands on the sheet of a picture of a given size.
struct SheetLayout {
  uint32_t width = 0;  // of the sheet, at most kMostSheetWidth
  uint32_t height = 0;
  // A picture pixel is scale x scale sheet pixels; or, for a picture too big
  // for its panel, a sheet pixel stands for a reduction x reduction block of
  // picture pixels. One of the two is 1.
  uint32_t scale = 1;
  uint32_t reduction = 1;
  uint32_t panelWidth = 0;  // the picture area of every panel
  uint32_t panelHeight = 0;
  uint32_t cellWidth = 0;   // a panel with its caption and legend line
  std::array<SheetPoint, kPanelCount> panels;    // top left corner of each picture area
  std::array<SheetPoint, kPanelCount> captions;  // top left corner of each caption
  std::array<SheetPoint, kPanelCount> legends;   // top left corner of each legend line (under the picture)
};

// The layout for a picture of width x height (1 to 16384 each).
SheetLayout LayoutSheet(uint32_t width, uint32_t height);

// The picture pixel that sheet pixel (x, y) of a panel shows, x and y
// counted from the panel's corner: with a reduction, the top left pixel of
// its block.
SheetPoint PictureSpot(const SheetLayout& layout, uint32_t x, uint32_t y);

struct PreviewSheet {
  SheetLayout layout;
  std::vector<uint8_t> rgb;              // red, green, blue a pixel, rows from the top
  std::array<std::string, kPanelCount> captions;
  double errorScaleTop = 0;              // the error at the top of the heat map's scale
};

// The sheet of a picture and its conversion into the palette's colours. The
// error is the distance in metric from each pixel's colour as read to its
// game colour, in the report's units for the sum (its third, 0 to 255), as a
// distance for RGB (0 to 442) and times 100 for OKLab. The light panels
// draw each pixel's colour through the light table at the levels of
// kPreviewLightLevels, their captions naming the level. seeThrough: a game
// colour the game does not draw (a see-through texture's 255), or -1; those
// pixels, and source pixels by their alpha, are shown over a checkerboard.
PreviewSheet DrawPreviewSheet(const Image& source, const ConvertedPicture& converted, ColourMetric metric,
                              const TargetPalette& palette, const LightTable& light, int seeThrough = -1);

// The sheet as a PNG file, made quickly (it is looked at, not kept as art):
// "" and the bytes, or the reason it could not be made.
std::string EncodePreviewSheet(const Image& source, const ConvertedPicture& converted, ColourMetric metric,
                               const TargetPalette& palette, const LightTable& light, std::vector<uint8_t>& png,
                               int seeThrough = -1);

// The heat map's colour of an error at fraction 0..1 of the scale: black,
// purple, red, orange, pale yellow, in kHeatSteps even steps (the nearest).
constexpr std::size_t kHeatSteps = 1024;
std::array<uint8_t, 3> HeatColour(double fraction);
// The error of one pixel as the sheet measures it.
double PixelError(ColourMetric metric, const TargetPalette& palette, uint32_t sourceRgb, int game);
