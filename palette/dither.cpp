// Dithering.
//
// Both methods work on the points of the choice's metric (red, green, blue,
// or OKLab), after the brightness shift: the difference that diffusion
// spreads is the one the metric measures, and a pattern step is a step of
// the metric's lightness. Diffusion keeps its sums in whole sixteenths, so
// the result is the same on every processor.
//
// The game palette's ramps climb about 16 levels from one colour to the next
// (0, 15, 31, 47 ... in the grey row), about 0.06 of OKLab lightness. A
// pattern one step wide splits a colour between two neighbours of a ramp in
// proportion to where it lies between them. Diffusion passes on at most two
// steps of error in each coordinate: a colour that the allowed colours do not
// surround leaves an error that no choice removes, and unbounded it grows and
// drags the pixels after it away from their colours (with the sum of
// differences, which can leave one component far off, it does so even inside
// a ramp).
#include "palette/dither.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "palette/nearest_colour.h"

namespace {

// The 4 x 4 Bayer pattern: the order in which its cells turn on.
constexpr std::array<std::array<int, 4>, 4> kBayer = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

// The pattern's move of red, green and blue: -8..-1 and 1..8, 16 levels
// that average to nothing.
int RgbPatternStep(int cell) { return cell < 8 ? cell - 8 : cell - 7; }
// The pattern's move of OKLab lightness, in the metric's steps: -120..120 by
// 16 (256 steps of 1/4096 across).
int LightnessPatternStep(int cell) { return 16 * cell - 120; }

// The most error one pixel passes on, in each coordinate: two ramp steps.
int32_t ErrorLimit(ColourMetric metric) { return metric == ColourMetric::Perceptual ? 512 : 32; }

// What both methods need of a picture: for every distinct colour its shifted
// point or the index it keeps, and the candidates of each kind of pixel.
struct DitherInputs {
  PictureColours colours;
  std::vector<MetricPoint> points;  // per distinct colour
  std::array<GameCandidates, 2> candidates;
  std::array<MetricPoint, 256> gamePoints;  // of every game colour
};

DitherInputs PrepareInputs(const SourcePixels& source, const ColourChoice& choice, const GamePalette& palette,
                           EnginePath path) {
  DitherInputs inputs;
  inputs.colours = CollectColours(source, choice, palette);
  std::vector<uint32_t> rgb(inputs.colours.table.colours.size());
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = inputs.colours.table.colours[i] & ~kGlowKeyBit;
  inputs.points.resize(rgb.size());
  ShiftedPoints(choice.metric, choice.brightness, rgb, inputs.points);
  for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
    inputs.candidates[kind] = PrepareCandidates(palette, AllowedFor(choice, kind), choice.metric, path);
  }
  for (int g = 0; g < 256; ++g) inputs.gamePoints[g] = PointOf(choice.metric, GameRgb(palette, g));
  return inputs;
}

// The pixel's index when it does not take part (see-through or kept), else
// -1 with its distinct colour's number.
struct PixelPlace {
  int fixed;
  uint32_t number;
  PixelKind kind;
};

PixelPlace PlaceOf(const DitherInputs& inputs, const SourcePixels& source, const ColourChoice& choice,
                   std::size_t pixel) {
  const PixelKind kind = KindOf(source, choice, pixel);
  const int fixed = FixedIndex(inputs.colours, source, choice, pixel, kind);
  if (fixed >= 0) return {fixed, 0, kind};
  const uint32_t number = NumberOfColour(inputs.colours.table, ColourKey(source, pixel, kind));
  assert(number < inputs.points.size());
  return {inputs.colours.keptColour[number], number, kind};
}

std::vector<uint8_t> DiffuseErrors(const SourcePixels& source, const ColourChoice& choice, const DitherInputs& inputs) {
  const std::size_t width = source.width;
  std::vector<uint8_t> indices(width * source.height);
  // Errors in sixteenths, for this row and the next, one pixel of margin on
  // either side so that every neighbour has a place.
  std::vector<std::array<int32_t, 3>> thisRow(width + 2), nextRow(width + 2);
  const int32_t limit = ErrorLimit(choice.metric);
  for (uint32_t y = 0; y < source.height; ++y) {
    const bool forward = y % 2 == 0;
    const int step = forward ? 1 : -1;
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t x = forward ? i : width - 1 - i;
      const std::size_t pixel = y * width + x;
      const std::size_t at = x + 1;  // place in the rows
      const PixelPlace place = PlaceOf(inputs, source, choice, pixel);
      if (place.fixed >= 0) {
        indices[pixel] = static_cast<uint8_t>(place.fixed);
        continue;
      }
      const MetricPoint& point = inputs.points[place.number];
      std::array<int32_t, 3> moved;
      for (int k = 0; k < 3; ++k) moved[k] = point[k] + ((thisRow[at][k] + 8) >> 4);
      const MetricPoint wanted = ClampedPoint(choice.metric, moved);
      const uint8_t chosen = NearestToPoint(inputs.candidates[place.kind], wanted);
      indices[pixel] = chosen;
      for (int k = 0; k < 3; ++k) {
        const int32_t error = std::clamp(wanted[k] - inputs.gamePoints[chosen][k], -limit, limit);
        thisRow[at + step][k] += 7 * error;
        nextRow[at - step][k] += 3 * error;
        nextRow[at][k] += 5 * error;
        nextRow[at + step][k] += error;
      }
    }
    std::swap(thisRow, nextRow);
    std::fill(nextRow.begin(), nextRow.end(), std::array<int32_t, 3>{0, 0, 0});
  }
  return indices;
}

std::vector<uint8_t> ApplyPattern(const SourcePixels& source, const ColourChoice& choice, const DitherInputs& inputs) {
  const std::size_t width = source.width;
  std::vector<uint8_t> indices(width * source.height);
  const bool lightnessOnly = choice.metric == ColourMetric::Perceptual;
  for (uint32_t y = 0; y < source.height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t pixel = y * width + x;
      const PixelPlace place = PlaceOf(inputs, source, choice, pixel);
      if (place.fixed >= 0) {
        indices[pixel] = static_cast<uint8_t>(place.fixed);
        continue;
      }
      const int cell = kBayer[y % 4][x % 4];
      const MetricPoint& point = inputs.points[place.number];
      std::array<int32_t, 3> moved;
      if (lightnessOnly) {
        moved = {point[0] + LightnessPatternStep(cell), point[1], point[2]};
      } else {
        const int shift = RgbPatternStep(cell);
        moved = {point[0] + shift, point[1] + shift, point[2] + shift};
      }
      indices[pixel] = NearestToPoint(inputs.candidates[place.kind], ClampedPoint(choice.metric, moved));
    }
  }
  return indices;
}

}  // namespace

std::vector<uint8_t> DitherPicture(const SourcePixels& source, const ColourChoice& choice, const GamePalette& palette,
                                   DitherMethod method, EnginePath path) {
  if (method == DitherMethod::None) return MatchPicture(source, choice, palette, path);
  const DitherInputs inputs = PrepareInputs(source, choice, palette, path);
  return method == DitherMethod::FloydSteinberg ? DiffuseErrors(source, choice, inputs)
                                                : ApplyPattern(source, choice, inputs);
}
