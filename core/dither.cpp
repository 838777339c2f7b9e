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
#include "core/dither.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "core/brightness.h"
#include "core/nearest_colour.h"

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
// Without the cap, an error that no allowed colour can remove (a colour
// outside what the allowed rows surround) grows from pixel to pixel and drags
// the colours after it away; with it, diffusion blurs better than matching.
int32_t ErrorLimit(ColourMetric metric) { return metric == ColourMetric::Perceptual ? 512 : 32; }

// What both methods need of a picture: the keep-exact rules, the brightness
// shift, the candidates of each kind of pixel and the points of all game
// colours. A pixel's point in the red, green, blue metrics is its shifted
// colour itself; OKLab points are worked out once per distinct colour.
struct DitherInputs {
  ColourMetric metric;
  PointBounds bounds;
  std::array<ExactColours, 2> exact;
  std::array<int16_t, 256> shifted;
  std::array<GameCandidates, 2> candidates;
  std::array<MetricPoint, 256> gamePoints;
  ColourTable perceptualColours;  // distinct colours (0xRRGGBB) of the pixels, perceptual only
  std::vector<MetricPoint> perceptualPoints;
};

DitherInputs PrepareInputs(const SourcePixels& source, const ColourChoice& choice, EnginePath path) {
  DitherInputs inputs;
  inputs.metric = choice.metric;
  inputs.bounds = BoundsOf(choice.metric);
  if (choice.keepExact) inputs.exact = PrepareExactByKind(source, choice);
  ShiftEveryLevel(choice.brightness, inputs.shifted);
  for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
    inputs.candidates[kind] = PrepareCandidates(choice.palette, AllowedFor(choice, kind), choice.metric, path);
  }
  for (int g = 0; g < 256; ++g) inputs.gamePoints[g] = PointOf(choice.metric, choice.palette.rgb[g]);
  if (choice.metric == ColourMetric::Perceptual) {
    const std::size_t pixels = static_cast<std::size_t>(source.width) * source.height;
    inputs.perceptualColours = MakeColourTable(pixels < kFirstColourGuess ? pixels : kFirstColourGuess);
    for (std::size_t p = 0; p < pixels; ++p) {
      const uint8_t* at = source.rgba.data() + 4 * p;
      CountColour(inputs.perceptualColours, PackRgb(at[0], at[1], at[2]));
    }
    inputs.perceptualPoints.resize(inputs.perceptualColours.colours.size());
    ShiftedPoints(choice.metric, choice.brightness, inputs.perceptualColours.colours, inputs.perceptualPoints);
  }
  return inputs;
}

// Where a pixel stands: the index it takes whatever the dithering (see-through
// or kept; else -1), its kind, and its point after the brightness shift.
struct PixelPlace {
  int fixed;
  PixelKind kind;
  MetricPoint point;
};

PixelPlace PlaceOf(const DitherInputs& inputs, const SourcePixels& source, const ColourChoice& choice,
                   std::size_t pixel) {
  const PixelKind kind = KindOf(source, choice, pixel);
  int fixed = FixedIndex(inputs.exact, source, choice, pixel, kind);
  if (fixed >= 0) return {fixed, kind, {}};
  const uint8_t* at = source.rgba.data() + 4 * pixel;
  const uint32_t rgb = PackRgb(at[0], at[1], at[2]);
  if (choice.keepExact) {
    fixed = KeptColour(inputs.exact[kind], rgb);
    if (fixed >= 0) return {fixed, kind, {}};
  }
  if (inputs.metric != ColourMetric::Perceptual) {
    return {-1, kind, {inputs.shifted[at[0]], inputs.shifted[at[1]], inputs.shifted[at[2]]}};
  }
  const uint32_t number = NumberOfColour(inputs.perceptualColours, rgb);
  assert(number < inputs.perceptualPoints.size());
  return {-1, kind, inputs.perceptualPoints[number]};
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
      std::array<int32_t, 3> moved;
      for (int k = 0; k < 3; ++k) moved[k] = place.point[k] + ((thisRow[at][k] + 8) >> 4);
      const MetricPoint wanted = ClampedPoint(inputs.bounds, moved);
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
      const MetricPoint& point = place.point;
      std::array<int32_t, 3> moved;
      if (lightnessOnly) {
        moved = {point[0] + LightnessPatternStep(cell), point[1], point[2]};
      } else {
        const int shift = RgbPatternStep(cell);
        moved = {point[0] + shift, point[1] + shift, point[2] + shift};
      }
      indices[pixel] = NearestToPoint(inputs.candidates[place.kind], ClampedPoint(inputs.bounds, moved));
    }
  }
  return indices;
}

}  // namespace

std::vector<uint8_t> DitherPicture(const SourcePixels& source, const ColourChoice& choice, DitherMethod method, EnginePath path) {
  if (method == DitherMethod::None) return MatchPicture(source, choice, path);
  const DitherInputs inputs = PrepareInputs(source, choice, path);
  return method == DitherMethod::FloydSteinberg ? DiffuseErrors(source, choice, inputs)
                                                : ApplyPattern(source, choice, inputs);
}
