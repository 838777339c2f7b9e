// The preview sheet: a fixed grid of eight panels, each a caption line, the
// picture area and a legend line. Panels are scaled by whole numbers so that
// pixels stay square and sharp: a small picture is enlarged, one too big for
// its panel is reduced by a whole factor. A reduced panel samples the top
// left pixel of each block, which keeps every colour one the game draws;
// the error and leak panels instead show the worst of each block (its
// largest error, a fullbright or shirt/pants pixel if it holds one), so that
// nothing they are there to show is lost in the reduction.
#include "convert/preview_sheet.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>
#include <string_view>

#include "core/font_8x8.h"
#include "core/game_palette.h"
#include "core/light_table.h"
#include "image/png_encoder.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr uint32_t kMargin = 8;
constexpr uint32_t kColumnGap = 16;
constexpr uint32_t kRowGap = 12;
constexpr uint32_t kColumns = 4;
constexpr uint32_t kRows = 2;
constexpr uint32_t kCaptionHeight = 12;  // 8 of text, 4 of space
constexpr uint32_t kLegendGap = 4;
constexpr uint32_t kLegendHeight = 18;   // the colour bar or swatches (8), 2 of space, labels (8)
// Wide enough for the longest caption and the leak panel's legend.
constexpr uint32_t kLeastCellWidth = 36 * 8;
// The widest and tallest picture area: four of them fill the widest sheet.
constexpr uint32_t kMostPanelSide = (kMostSheetWidth - 2 * kMargin - (kColumns - 1) * kColumnGap) / kColumns;
static_assert(kLeastCellWidth <= kMostPanelSide, "the least cell fits the widest sheet");

constexpr Rgb kBackground = {32, 32, 32};
constexpr Rgb kText = {230, 230, 230};
constexpr Rgb kCheckerLight = {153, 153, 153};
constexpr Rgb kCheckerDark = {102, 102, 102};
constexpr uint32_t kCheckerSquare = 8;

struct Canvas {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t>* rgb = nullptr;

  void Put(uint32_t x, uint32_t y, const Rgb& colour) const {
    assert(x < width && y < height);
    uint8_t* pixel = rgb->data() + (std::size_t{y} * width + x) * 3;
    pixel[0] = colour[0];
    pixel[1] = colour[1];
    pixel[2] = colour[2];
  }
};

// The checkerboard behind see-through pixels, fixed to the sheet so that its
// squares are the same size at any scale.
Rgb Checker(uint32_t x, uint32_t y) {
  return (x / kCheckerSquare + y / kCheckerSquare) % 2 == 0 ? kCheckerLight : kCheckerDark;
}

Rgb Blend(const Rgb& over, const Rgb& under, uint8_t alpha) {
  Rgb blended;
  for (std::size_t k = 0; k < 3; ++k) {
    blended[k] = static_cast<uint8_t>((over[k] * alpha + under[k] * (255 - alpha) + 127) / 255);
  }
  return blended;
}

// Text in the 8x8 font from (x, y); characters past the right end are left out.
void DrawText(const Canvas& canvas, uint32_t x, uint32_t y, std::string_view text, const Rgb& colour) {
  for (const char c : text) {
    if (x + 8 > canvas.width) return;
    const Glyph8x8& glyph = Font8x8[static_cast<uint8_t>(c)];
    for (uint32_t row = 0; row < 8; ++row) {
      for (uint32_t column = 0; column < 8; ++column) {
        if ((glyph[row] & (0x80u >> column)) != 0) canvas.Put(x + column, y + row, colour);
      }
    }
    x += 8;
  }
}

uint32_t TextWidth(std::string_view text) { return static_cast<uint32_t>(text.size()) * 8; }

Rgb GameColour(const TargetPalette& palette, int g) {
  const uint32_t rgb = palette.rgb[static_cast<std::size_t>(g)];
  return {RedOf(rgb), GreenOf(rgb), BlueOf(rgb)};
}

bool IsShirtOrPants(int g) { return g / 16 == 1 || g / 16 == 6; }

// What a leak panel pixel shows: 2 a fullbright, 1 shirt or pants, 0 neither.
int LeakClass(const TargetPalette& palette, int g) { return IsFullbright(palette, g) ? 2 : IsShirtOrPants(g) ? 1 : 0; }

Rgb LeakGrey(const TargetPalette& palette, int g) {
  const Rgb colour = GameColour(palette, g);
  const auto luma = static_cast<uint8_t>((299 * colour[0] + 587 * colour[1] + 114 * colour[2] + 500) / 1000);
  return {luma, luma, luma};
}

std::string FormatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The top of the heat map's scale: the largest error rounded up to 1, 2, 2.5
// or 5 times a power of ten, and never below a floor, so that a near-exact
// conversion stays dark rather than filling the scale with rounding.
double ScaleTop(double largest, ColourMetric metric) {
  const double floor = metric == ColourMetric::Sum ? 8 : metric == ColourMetric::Rgb ? 16 : 4;
  const double value = std::max(largest, floor);
  double power = std::pow(10.0, std::floor(std::log10(value)));
  for (;;) {
    for (const double step : {1.0, 2.0, 2.5, 5.0}) {
      if (step * power >= value) return step * power;
    }
    power *= 10;
  }
}

std::string ErrorCaption(ColourMetric metric) {
  switch (metric) {
    case ColourMetric::Sum: return "error: sum of differences / 3";
    case ColourMetric::Rgb: return "error: RGB distance";
    case ColourMetric::Perceptual: return "error: OKLab distance x 100";
  }
  return "error";
}

std::string SizeCaption(const SheetLayout& layout, uint32_t width, uint32_t height) {
  std::string caption = "source " + std::to_string(width) + "x" + std::to_string(height);
  if (layout.scale > 1) caption += " shown x" + std::to_string(layout.scale);
  if (layout.reduction > 1) caption += " shown 1/" + std::to_string(layout.reduction);
  return caption;
}

uint32_t SourceRgb(const Image& source, std::size_t pixel) {
  const uint8_t* rgba = &source.rgba[4 * pixel];
  return PackRgb(rgba[0], rgba[1], rgba[2]);
}

// An error of the metric's own units (ColourError) in the units the sheet
// shows.
double ErrorInUnits(ColourMetric metric, double error) {
  switch (metric) {
    case ColourMetric::Sum: return error / 3;
    case ColourMetric::Rgb: return std::sqrt(error);
    case ColourMetric::Perceptual: return error * 100;
  }
  return error;
}

// The sheet being drawn, with what every panel reads.
struct Drawing {
  const Image* source = nullptr;
  const ConvertedPicture* converted = nullptr;
  const TargetPalette* palette = nullptr;
  int seeThrough = -1;
  SheetLayout layout;
  Canvas canvas;
  // For each column of a panel, the picture column it shows and the column
  // of the grid of blocks (WorstOfBlocks) that holds it.
  std::vector<uint32_t> pictureColumns;
  std::vector<uint32_t> gridColumns;
  uint32_t gridWidth = 0;
};

// Fills a panel row by row: colourOf(picture pixel, grid cell, sheet x,
// sheet y) gives each sheet pixel's colour.
template <typename ColourOf>
void FillPanel(const Drawing& drawing, PreviewPanel panel, ColourOf colourOf) {
  const SheetLayout& layout = drawing.layout;
  const SheetPoint corner = layout.panels[panel];
  const uint32_t pictureWidth = drawing.converted->width;
  for (uint32_t y = 0; y < layout.panelHeight; ++y) {
    const uint32_t pictureY = PictureSpot(layout, 0, y).y;
    const std::size_t pictureRow = std::size_t{pictureY} * pictureWidth;
    const std::size_t gridRow = std::size_t{pictureY / layout.reduction} * drawing.gridWidth;
    const uint32_t sheetY = corner.y + y;
    uint8_t* out = drawing.canvas.rgb->data() + (std::size_t{sheetY} * drawing.canvas.width + corner.x) * 3;
    for (uint32_t x = 0; x < layout.panelWidth; ++x, out += 3) {
      const Rgb colour = colourOf(pictureRow + drawing.pictureColumns[x], gridRow + drawing.gridColumns[x], corner.x + x, sheetY);
      out[0] = colour[0];
      out[1] = colour[1];
      out[2] = colour[2];
    }
  }
}

// Fills a panel from the converted colours through a table of sheet colours.
void DrawIndexedPanel(const Drawing& drawing, PreviewPanel panel, const std::array<Rgb, 256>& colours) {
  const uint8_t* converted = drawing.converted->colours.data();
  const int seeThrough = drawing.seeThrough;
  FillPanel(drawing, panel, [&](std::size_t pixel, std::size_t, uint32_t x, uint32_t y) {
    const int g = converted[pixel];
    return g == seeThrough ? Checker(x, y) : colours[static_cast<std::size_t>(g)];
  });
}

void DrawSourcePanel(const Drawing& drawing) {
  const uint8_t* source = drawing.source->rgba.data();
  FillPanel(drawing, kSourcePanel, [&](std::size_t pixel, std::size_t, uint32_t x, uint32_t y) {
    const uint8_t* rgba = source + 4 * pixel;
    const Rgb colour = {rgba[0], rgba[1], rgba[2]};
    return rgba[3] == 255 ? colour : Blend(colour, Checker(x, y), rgba[3]);
  });
}

// For every block of reduction x reduction picture pixels, the worst value
// of its pixels: one picture pixel each when the picture is not reduced.
template <typename Value, typename Measure>
std::vector<Value> WorstOfBlocks(const Drawing& drawing, Measure measure) {
  const uint32_t width = drawing.converted->width, height = drawing.converted->height;
  const uint32_t r = drawing.layout.reduction;
  std::vector<Value> worst(std::size_t{drawing.gridWidth} * ((height + r - 1) / r), Value{});
  for (uint32_t y = 0; y < height; ++y) {
    Value* row = worst.data() + std::size_t{y / r} * drawing.gridWidth;
    for (uint32_t x = 0; x < width; ++x) {
      const Value value = measure(std::size_t{y} * width + x);
      Value& cell = row[x / r];
      if (value > cell) cell = value;
    }
  }
  return worst;
}

double DrawErrorPanel(const Drawing& drawing, ColourMetric metric) {
  const Image& source = *drawing.source;
  const ConvertedPicture& converted = *drawing.converted;
  std::array<MetricPoint, 256> gamePoints;
  for (std::size_t g = 0; g < 256; ++g) gamePoints[g] = PointOf(metric, drawing.palette->rgb[g]);
  const auto measured = [&](std::size_t pixel, int g) {
    return static_cast<float>(ErrorInUnits(metric, ColourError(metric, PointOf(metric, SourceRgb(source, pixel)),
                                                                gamePoints[static_cast<std::size_t>(g)])));
  };
  // A picture of palette entries has one error per entry and game colour:
  // each entry keeps the last one measured, which serves every pixel where
  // the conversion matches entries as wholes.
  const bool indexed = !source.indices.empty();
  std::array<int16_t, 256> entryGame;
  entryGame.fill(-1);
  std::array<float, 256> entryError{};
  // A see-through pixel has no error: the game does not draw it.
  const std::vector<float> worst = WorstOfBlocks<float>(drawing, [&](std::size_t pixel) {
    const int g = converted.colours[pixel];
    if (g == drawing.seeThrough) return 0.0f;
    if (!indexed) return measured(pixel, g);
    const uint8_t entry = source.indices[pixel];
    if (entryGame[entry] != g) {
      entryGame[entry] = static_cast<int16_t>(g);
      entryError[entry] = measured(pixel, g);
    }
    return entryError[entry];
  });
  const double top = ScaleTop(worst.empty() ? 0.0 : *std::max_element(worst.begin(), worst.end()), metric);
  const uint8_t* colours = converted.colours.data();
  const int seeThrough = drawing.seeThrough;
  FillPanel(drawing, kErrorPanel, [&](std::size_t pixel, std::size_t cell, uint32_t x, uint32_t y) {
    return colours[pixel] == seeThrough ? Checker(x, y) : HeatColour(worst[cell] / top);
  });
  // The scale: a bar the width of the cell, 0 at its left end, the top at its right.
  const SheetLayout& layout = drawing.layout;
  const SheetPoint legend = layout.legends[kErrorPanel];
  for (uint32_t x = 0; x < layout.cellWidth; ++x) {
    const Rgb colour = HeatColour(static_cast<double>(x) / (layout.cellWidth - 1));
    for (uint32_t y = 0; y < 8; ++y) drawing.canvas.Put(legend.x + x, legend.y + y, colour);
  }
  const uint32_t labels = legend.y + 10;
  const std::string middle = FormatNumber(top / 2), highest = FormatNumber(top);
  DrawText(drawing.canvas, legend.x, labels, "0", kText);
  DrawText(drawing.canvas, legend.x + (layout.cellWidth - TextWidth(middle)) / 2, labels, middle, kText);
  DrawText(drawing.canvas, legend.x + layout.cellWidth - TextWidth(highest), labels, highest, kText);
  return top;
}

void DrawLeakPanel(const Drawing& drawing) {
  const ConvertedPicture& converted = *drawing.converted;
  const int seeThrough = drawing.seeThrough;
  // A see-through pixel is no leak: the game does not draw it.
  const std::vector<uint8_t> worst = WorstOfBlocks<uint8_t>(drawing, [&](std::size_t pixel) {
    const int g = converted.colours[pixel];
    return static_cast<uint8_t>(g == seeThrough ? 0 : LeakClass(*drawing.palette, g));
  });
  std::array<Rgb, 256> greys;
  for (int g = 0; g < 256; ++g) greys[static_cast<std::size_t>(g)] = LeakGrey(*drawing.palette, g);
  const uint8_t* colours = converted.colours.data();
  FillPanel(drawing, kLeakPanel, [&](std::size_t pixel, std::size_t cell, uint32_t x, uint32_t y) {
    const uint8_t leak = worst[cell];
    const int g = colours[pixel];
    return leak == 2 ? kFullbrightMark : leak == 1 ? kShirtPantsMark : g == seeThrough ? Checker(x, y) : greys[static_cast<std::size_t>(g)];
  });
  // The key: a swatch of each mark with its count of pixels, side by side,
  // or the second on the legend's second line when both do not fit the cell.
  const SheetPoint legend = drawing.layout.legends[kLeakPanel];
  const auto key = [&](uint32_t x, uint32_t y, const Rgb& mark, const std::string& text) {
    for (uint32_t dy = 0; dy < 8; ++dy) {
      for (uint32_t dx = 0; dx < 8; ++dx) drawing.canvas.Put(x + dx, y + dy, mark);
    }
    DrawText(drawing.canvas, x + 12, y, text, kText);
  };
  const std::string fullbright = "fullbright " + std::to_string(converted.figures.fullbrightPixels);
  const std::string shirtPants = "shirt/pants " + std::to_string(converted.figures.shirtPantsPixels);
  key(legend.x, legend.y, kFullbrightMark, fullbright);
  const uint32_t beside = 12 + TextWidth(fullbright) + 16;
  if (beside + 12 + TextWidth(shirtPants) <= drawing.layout.cellWidth) {
    key(legend.x + beside, legend.y, kShirtPantsMark, shirtPants);
  } else {
    key(legend.x, legend.y + 10, kShirtPantsMark, shirtPants);
  }
}

// "game light: level 47, 1/2": the level, and the share of full light it
// draws, (63 - level) / 32, where it is a whole quarter.
std::string LightCaption(int level) {
  std::string caption = "game light: level " + std::to_string(level);
  switch (kLightLevels - 1 - level) {
    case 32: return caption + ", full";
    case 24: return caption + ", 3/4";
    case 16: return caption + ", 1/2";
    case 8: return caption + ", 1/4";
    default: return caption;
  }
}

}  // namespace

SheetLayout LayoutSheet(uint32_t width, uint32_t height) {
  assert(width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide);
  SheetLayout layout;
  if (width <= kMostPanelSide && height <= kMostPanelSide) {
    layout.scale = std::min(kMostPanelSide / width, kMostPanelSide / height);
    layout.panelWidth = width * layout.scale;
    layout.panelHeight = height * layout.scale;
  } else {
    layout.reduction = std::max((width + kMostPanelSide - 1) / kMostPanelSide, (height + kMostPanelSide - 1) / kMostPanelSide);
    layout.panelWidth = (width + layout.reduction - 1) / layout.reduction;
    layout.panelHeight = (height + layout.reduction - 1) / layout.reduction;
  }
  layout.cellWidth = std::max(layout.panelWidth, kLeastCellWidth);
  const uint32_t cellHeight = kCaptionHeight + layout.panelHeight + kLegendGap + kLegendHeight;
  layout.width = 2 * kMargin + kColumns * layout.cellWidth + (kColumns - 1) * kColumnGap;
  layout.height = 2 * kMargin + kRows * cellHeight + (kRows - 1) * kRowGap;
  for (uint32_t panel = 0; panel < kPanelCount; ++panel) {
    const uint32_t x = kMargin + panel % kColumns * (layout.cellWidth + kColumnGap);
    const uint32_t y = kMargin + panel / kColumns * (cellHeight + kRowGap);
    layout.captions[panel] = {x, y};
    layout.panels[panel] = {x, y + kCaptionHeight};
    layout.legends[panel] = {x, y + kCaptionHeight + layout.panelHeight + kLegendGap};
  }
  return layout;
}

SheetPoint PictureSpot(const SheetLayout& layout, uint32_t x, uint32_t y) {
  if (layout.scale > 1) return {x / layout.scale, y / layout.scale};
  return {x * layout.reduction, y * layout.reduction};
}

std::array<uint8_t, 3> HeatColour(double fraction) {
  static const std::array<Rgb, kHeatSteps + 1> table = [] {
    constexpr std::array<Rgb, 5> kStops = {{{0, 0, 0}, {87, 16, 110}, {188, 55, 84}, {249, 142, 9}, {252, 255, 164}}};
    std::array<Rgb, kHeatSteps + 1> made;
    for (std::size_t step = 0; step <= kHeatSteps; ++step) {
      const double position = static_cast<double>(step) * (kStops.size() - 1) / kHeatSteps;
      const std::size_t low = std::min(static_cast<std::size_t>(position), kStops.size() - 2);
      const double within = position - static_cast<double>(low);
      for (std::size_t k = 0; k < 3; ++k) {
        made[step][k] = static_cast<uint8_t>(std::lround(kStops[low][k] + (kStops[low + 1][k] - kStops[low][k]) * within));
      }
    }
    return made;
  }();
  return table[static_cast<std::size_t>(std::clamp(fraction, 0.0, 1.0) * kHeatSteps + 0.5)];
}

double PixelError(ColourMetric metric, const TargetPalette& palette, uint32_t sourceRgb, int game) {
  return ErrorInUnits(metric, ColourError(metric, PointOf(metric, sourceRgb),
                                          PointOf(metric, palette.rgb[static_cast<std::size_t>(game)])));
}

PreviewSheet DrawPreviewSheet(const Image& source, const ConvertedPicture& converted, ColourMetric metric,
                              const TargetPalette& palette, const LightTable& light, int seeThrough) {
  assert(source.width == converted.width && source.height == converted.height);
  PreviewSheet sheet;
  Drawing drawing;
  drawing.source = &source;
  drawing.converted = &converted;
  drawing.palette = &palette;
  drawing.seeThrough = seeThrough;
  drawing.layout = sheet.layout = LayoutSheet(converted.width, converted.height);
  sheet.rgb.resize(std::size_t{sheet.layout.width} * sheet.layout.height * 3);
  static_assert(kBackground[0] == kBackground[1] && kBackground[1] == kBackground[2], "a grey fills byte by byte");
  std::fill(sheet.rgb.begin(), sheet.rgb.end(), kBackground[0]);
  drawing.canvas = {sheet.layout.width, sheet.layout.height, &sheet.rgb};
  const uint32_t reduction = sheet.layout.reduction;
  drawing.gridWidth = (converted.width + reduction - 1) / reduction;
  for (uint32_t x = 0; x < sheet.layout.panelWidth; ++x) {
    drawing.pictureColumns.push_back(PictureSpot(sheet.layout, x, 0).x);
    drawing.gridColumns.push_back(drawing.pictureColumns.back() / reduction);
  }

  std::array<Rgb, 256> game;
  for (int g = 0; g < 256; ++g) game[static_cast<std::size_t>(g)] = GameColour(palette, g);
  sheet.captions[kSourcePanel] = SizeCaption(sheet.layout, converted.width, converted.height);
  DrawSourcePanel(drawing);
  sheet.captions[kConvertedPanel] = "converted";
  DrawIndexedPanel(drawing, kConvertedPanel, game);
  sheet.captions[kErrorPanel] = ErrorCaption(metric);
  sheet.errorScaleTop = DrawErrorPanel(drawing, metric);
  sheet.captions[kLeakPanel] = "leaks: fullbright, shirt/pants";
  DrawLeakPanel(drawing);
  for (std::size_t shown = 0; shown < kPreviewLightLevels.size(); ++shown) {
    const int level = kPreviewLightLevels[shown];
    const std::span<const uint8_t, 256> drawn = LightLevel(light, level);
    std::array<Rgb, 256> lit;
    for (std::size_t g = 0; g < 256; ++g) lit[g] = game[drawn[g]];
    const auto panel = static_cast<PreviewPanel>(kLightFullPanel + shown);
    sheet.captions[panel] = LightCaption(level);
    DrawIndexedPanel(drawing, panel, lit);
  }
  for (std::size_t panel = 0; panel < kPanelCount; ++panel) {
    const SheetPoint at = sheet.layout.captions[panel];
    DrawText(drawing.canvas, at.x, at.y, sheet.captions[panel], kText);
  }
  return sheet;
}

std::string EncodePreviewSheet(const Image& source, const ConvertedPicture& converted, ColourMetric metric,
                               const TargetPalette& palette, const LightTable& light, std::vector<uint8_t>& png,
                               int seeThrough) {
  try {
    const PreviewSheet sheet = DrawPreviewSheet(source, converted, metric, palette, light, seeThrough);
    return EncodeRgbPng(sheet.layout.width, sheet.layout.height, sheet.rgb, png, PngCompression::Fast);
  } catch (const std::bad_alloc&) {
    png.clear();
    return "not enough memory for the preview sheet";
  }
}
