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

#include "host/font_8x8.h"
#include "image/png_encoder.h"
#include "palette/game_palette.h"
#include "palette/light_table.h"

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

Rgb GameColour(int g) {
  const Colour& entry = kGamePalette[static_cast<std::size_t>(g)];
  return {static_cast<uint8_t>(entry[kRed]), static_cast<uint8_t>(entry[kGreen]), static_cast<uint8_t>(entry[kBlue])};
}

bool IsFullbright(int g) { return g >= 224; }
bool IsShirtOrPants(int g) { return g / 16 == 1 || g / 16 == 6; }

// What a leak panel pixel shows: 2 a fullbright, 1 shirt or pants, 0 neither.
int LeakClass(int g) { return IsFullbright(g) ? 2 : IsShirtOrPants(g) ? 1 : 0; }

Rgb LeakGrey(int g) {
  const Rgb colour = GameColour(g);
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

// The sheet being drawn, with what every panel reads.
struct Drawing {
  const Image* source = nullptr;
  const ConvertedPicture* converted = nullptr;
  int seeThrough = -1;
  SheetLayout layout;
  Canvas canvas;
};

// Fills a panel from the converted colours through a table of sheet colours.
void DrawIndexedPanel(const Drawing& drawing, PreviewPanel panel, const std::array<Rgb, 256>& colours) {
  const SheetLayout& layout = drawing.layout;
  const SheetPoint corner = layout.panels[panel];
  for (uint32_t y = 0; y < layout.panelHeight; ++y) {
    for (uint32_t x = 0; x < layout.panelWidth; ++x) {
      const SheetPoint spot = PictureSpot(layout, x, y);
      const int g = drawing.converted->colours[std::size_t{spot.y} * drawing.converted->width + spot.x];
      const uint32_t sheetX = corner.x + x, sheetY = corner.y + y;
      drawing.canvas.Put(sheetX, sheetY, g == drawing.seeThrough ? Checker(sheetX, sheetY) : colours[static_cast<std::size_t>(g)]);
    }
  }
}

void DrawSourcePanel(const Drawing& drawing) {
  const SheetLayout& layout = drawing.layout;
  const SheetPoint corner = layout.panels[kSourcePanel];
  for (uint32_t y = 0; y < layout.panelHeight; ++y) {
    for (uint32_t x = 0; x < layout.panelWidth; ++x) {
      const SheetPoint spot = PictureSpot(layout, x, y);
      const uint8_t* rgba = &drawing.source->rgba[4 * (std::size_t{spot.y} * drawing.source->width + spot.x)];
      const uint32_t sheetX = corner.x + x, sheetY = corner.y + y;
      const Rgb colour = {rgba[0], rgba[1], rgba[2]};
      drawing.canvas.Put(sheetX, sheetY, rgba[3] == 255 ? colour : Blend(colour, Checker(sheetX, sheetY), rgba[3]));
    }
  }
}

// For every sheet pixel of a panel, the worst value of its picture pixels:
// one picture pixel each when the picture is not reduced.
template <typename Value, typename Measure>
std::vector<Value> WorstOfBlocks(const Drawing& drawing, Measure measure) {
  const SheetLayout& layout = drawing.layout;
  const uint32_t width = drawing.converted->width, height = drawing.converted->height;
  const uint32_t r = layout.reduction;
  const uint32_t gridWidth = (width + r - 1) / r, gridHeight = (height + r - 1) / r;
  std::vector<Value> worst(std::size_t{gridWidth} * gridHeight, Value{});
  for (uint32_t y = 0; y < height; ++y) {
    Value* row = worst.data() + std::size_t{y / r} * gridWidth;
    for (uint32_t x = 0; x < width; ++x) {
      const Value value = measure(std::size_t{y} * width + x);
      Value& cell = row[x / r];
      if (value > cell) cell = value;
    }
  }
  return worst;
}

// The grid cell a panel's sheet pixel reads from WorstOfBlocks.
std::size_t GridCell(const SheetLayout& layout, uint32_t pictureWidth, uint32_t x, uint32_t y) {
  const uint32_t r = layout.reduction;
  const uint32_t gridWidth = (pictureWidth + r - 1) / r;
  const SheetPoint spot = PictureSpot(layout, x, y);
  return std::size_t{spot.y / r} * gridWidth + spot.x / r;
}

double DrawErrorPanel(const Drawing& drawing, ColourMetric metric) {
  const Image& source = *drawing.source;
  const ConvertedPicture& converted = *drawing.converted;
  // A picture of palette entries has one error per entry and game colour:
  // each entry keeps the last one measured, which serves every pixel where
  // the conversion matches entries as wholes.
  const bool indexed = !source.indices.empty();
  std::array<int16_t, 256> entryGame;
  entryGame.fill(-1);
  std::array<float, 256> entryError{};
  const auto errorOf = [&](std::size_t pixel) {
    const int g = converted.colours[pixel];
    if (!indexed) return static_cast<float>(PixelError(metric, SourceRgb(source, pixel), g));
    const uint8_t entry = source.indices[pixel];
    if (entryGame[entry] != g) {
      entryGame[entry] = static_cast<int16_t>(g);
      entryError[entry] = static_cast<float>(PixelError(metric, SourceRgb(source, pixel), g));
    }
    return entryError[entry];
  };
  // A see-through pixel has no error: the game does not draw it.
  const std::vector<float> worst = WorstOfBlocks<float>(drawing, [&](std::size_t pixel) {
    return converted.colours[pixel] == drawing.seeThrough ? 0.0f : errorOf(pixel);
  });
  const double top = ScaleTop(worst.empty() ? 0.0 : *std::max_element(worst.begin(), worst.end()), metric);
  const SheetLayout& layout = drawing.layout;
  const SheetPoint corner = layout.panels[kErrorPanel];
  for (uint32_t y = 0; y < layout.panelHeight; ++y) {
    for (uint32_t x = 0; x < layout.panelWidth; ++x) {
      const SheetPoint spot = PictureSpot(layout, x, y);
      const uint32_t sheetX = corner.x + x, sheetY = corner.y + y;
      const bool unseen = converted.colours[std::size_t{spot.y} * converted.width + spot.x] == drawing.seeThrough;
      drawing.canvas.Put(sheetX, sheetY,
                         unseen ? Checker(sheetX, sheetY) : HeatColour(worst[GridCell(layout, converted.width, x, y)] / top));
    }
  }
  // The scale: a bar the width of the cell, 0 at its left end, the top at its right.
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
  const SheetLayout& layout = drawing.layout;
  // A see-through pixel is no leak: the game does not draw it.
  const std::vector<uint8_t> worst = WorstOfBlocks<uint8_t>(drawing, [&](std::size_t pixel) {
    const int g = converted.colours[pixel];
    return static_cast<uint8_t>(g == drawing.seeThrough ? 0 : LeakClass(g));
  });
  const SheetPoint corner = layout.panels[kLeakPanel];
  for (uint32_t y = 0; y < layout.panelHeight; ++y) {
    for (uint32_t x = 0; x < layout.panelWidth; ++x) {
      const SheetPoint spot = PictureSpot(layout, x, y);
      const int g = converted.colours[std::size_t{spot.y} * converted.width + spot.x];
      const uint32_t sheetX = corner.x + x, sheetY = corner.y + y;
      const uint8_t leak = worst[GridCell(layout, converted.width, x, y)];
      const Rgb colour = leak == 2 ? kFullbrightMark : leak == 1 ? kShirtPantsMark
                         : g == drawing.seeThrough ? Checker(sheetX, sheetY) : LeakGrey(g);
      drawing.canvas.Put(sheetX, sheetY, colour);
    }
  }
  // The key: a swatch of each mark with its count of pixels.
  const SheetPoint legend = layout.legends[kLeakPanel];
  uint32_t x = legend.x;
  const auto key = [&](const Rgb& mark, const std::string& text) {
    for (uint32_t dy = 0; dy < 8; ++dy) {
      for (uint32_t dx = 0; dx < 8; ++dx) drawing.canvas.Put(x + dx, legend.y + dy, mark);
    }
    DrawText(drawing.canvas, x + 12, legend.y, text, kText);
    x += 12 + TextWidth(text) + 16;
  };
  key(kFullbrightMark, "fullbright " + std::to_string(converted.figures.fullbrightPixels));
  key(kShirtPantsMark, "shirt/pants " + std::to_string(converted.figures.shirtPantsPixels));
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
  constexpr std::array<Rgb, 5> kStops = {{{0, 0, 0}, {87, 16, 110}, {188, 55, 84}, {249, 142, 9}, {252, 255, 164}}};
  const double position = std::clamp(fraction, 0.0, 1.0) * (kStops.size() - 1);
  const std::size_t low = std::min(static_cast<std::size_t>(position), kStops.size() - 2);
  const double within = position - static_cast<double>(low);
  Rgb colour;
  for (std::size_t k = 0; k < 3; ++k) {
    colour[k] = static_cast<uint8_t>(std::lround(kStops[low][k] + (kStops[low + 1][k] - kStops[low][k]) * within));
  }
  return colour;
}

double PixelError(ColourMetric metric, uint32_t sourceRgb, int game) {
  const double error = ColourError(metric, PointOf(metric, sourceRgb), PointOf(metric, GameRgb(game)));
  switch (metric) {
    case ColourMetric::Sum: return error / 3;
    case ColourMetric::Rgb: return std::sqrt(error);
    case ColourMetric::Perceptual: return error * 100;
  }
  return error;
}

PreviewSheet DrawPreviewSheet(const Image& source, const ConvertedPicture& converted, ColourMetric metric,
                              int seeThrough) {
  assert(source.width == converted.width && source.height == converted.height);
  PreviewSheet sheet;
  Drawing drawing;
  drawing.source = &source;
  drawing.converted = &converted;
  drawing.seeThrough = seeThrough;
  drawing.layout = sheet.layout = LayoutSheet(converted.width, converted.height);
  sheet.rgb.resize(std::size_t{sheet.layout.width} * sheet.layout.height * 3);
  for (std::size_t i = 0; i < sheet.rgb.size(); i += 3) std::copy(kBackground.begin(), kBackground.end(), &sheet.rgb[i]);
  drawing.canvas = {sheet.layout.width, sheet.layout.height, &sheet.rgb};

  std::array<Rgb, 256> game;
  for (int g = 0; g < 256; ++g) game[static_cast<std::size_t>(g)] = GameColour(g);
  sheet.captions[kSourcePanel] = SizeCaption(sheet.layout, converted.width, converted.height);
  DrawSourcePanel(drawing);
  sheet.captions[kConvertedPanel] = "converted";
  DrawIndexedPanel(drawing, kConvertedPanel, game);
  sheet.captions[kErrorPanel] = ErrorCaption(metric);
  sheet.errorScaleTop = DrawErrorPanel(drawing, metric);
  sheet.captions[kLeakPanel] = "leaks: fullbright, shirt/pants";
  DrawLeakPanel(drawing);
  for (std::size_t level = 0; level < kLightQuarters.size(); ++level) {
    const int quarters = kLightQuarters[level];
    const LightMap map = LightMapAt(quarters);
    std::array<Rgb, 256> lit;
    for (std::size_t g = 0; g < 256; ++g) lit[g] = game[map[g]];
    const auto panel = static_cast<PreviewPanel>(kLightFullPanel + level);
    constexpr std::array<const char*, 5> kFractions = {"", "1/4", "1/2", "3/4", "full"};
    sheet.captions[panel] = std::string("game light: ") + kFractions[static_cast<std::size_t>(quarters)];
    DrawIndexedPanel(drawing, panel, lit);
  }
  for (std::size_t panel = 0; panel < kPanelCount; ++panel) {
    const SheetPoint at = sheet.layout.captions[panel];
    DrawText(drawing.canvas, at.x, at.y, sheet.captions[panel], kText);
  }
  return sheet;
}

std::string EncodePreviewSheet(const Image& source, const ConvertedPicture& converted, ColourMetric metric,
                               std::vector<uint8_t>& png, int seeThrough) {
  try {
    const PreviewSheet sheet = DrawPreviewSheet(source, converted, metric, seeThrough);
    return EncodeRgbPng(sheet.layout.width, sheet.layout.height, sheet.rgb, png, PngCompression::Fast);
  } catch (const std::bad_alloc&) {
    png.clear();
    return "not enough memory for the preview sheet";
  }
}
