// What the tests of the core's colour rules, of the game's files and of the
// converter share: allowed sets by rows and by preset, small pictures, and
// the nearest game colour found the slow, literal way.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/colour_metric.h"
#include "core/picture_match.h"
#include "image/image.h"

// The game colours of the rows.
ColourFlags RowsAllowed(const std::vector<int>& rows);

// The editor's presets (F5 to F9) and all 16 rows, by name, as allowed sets.
struct NamedRows {
  std::string name;
  ColourFlags allowed;
};
const std::vector<NamedRows>& PresetRows();

// The row (0..15) of a game colour.
constexpr int RowOf(int g) { return g / 16; }

// A truecolour picture, alpha 255 unless the function gives another, from a
// function of (x, y) giving 0xAARRGGBB.
Image MakePicture(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& colourAt);
// The picture as the conversion reads it, with optional glow bytes.
SourcePixels SourceOf(const Image& image, const std::vector<uint8_t>& glow = {});

// The nearest allowed game colour to the colour (0xRRGGBB) after the
// brightness shift, by testing every game colour in turn: the first with the
// smallest distance. 0 when none is allowed.
int LiteralNearest(const ColourFlags& allowed, ColourMetric metric, int brightness, uint32_t rgb);
// The same for a point of the metric, taken as it is.
int LiteralNearestToPoint(const ColourFlags& allowed, ColourMetric metric, const MetricPoint& point);

// A palette of greys, colour g the grey g & mask: 0xFF a ramp of every
// grey, 0xFE every even grey twice (at 2k and 2k + 1).
TargetPalette GreyPalette(int mask);

// Every metric, for tables of cases (core/colour_metric.h names them).
constexpr ColourMetric kAllMetrics[] = {ColourMetric::Sum, ColourMetric::Rgb, ColourMetric::Perceptual};
