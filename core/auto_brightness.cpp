// The brightness search.
//
// Only the pixels that are matched change with the brightness; see-through
// pixels do not count, and kept pixels count with no error (they keep their
// colour exactly). Each distinct colour is matched once per brightness and
// weighted by its pixels, which gives the mean over the pixels exactly.
// Equal conversions add the same errors in the same order, so they give
// equal means.
#include "core/auto_brightness.h"

#include <cstdlib>

#include "core/nearest_colour.h"

namespace {

// The game colours with the shift undone, as real points of the metric.
std::array<RealPoint, 256> UndoneGameColours(const TargetPalette& palette, ColourMetric metric, int brightness) {
  const double scale = 100.0 / (100 + brightness);
  std::array<RealPoint, 256> undone;
  for (int g = 0; g < 256; ++g) {
    const uint32_t rgb = palette.rgb[g];
    undone[g] = RealPointOf(metric, {RedOf(rgb) * scale, GreenOf(rgb) * scale, BlueOf(rgb) * scale});
  }
  return undone;
}

RealPoint RealPointOfRgb(ColourMetric metric, uint32_t rgb) {
  return RealPointOf(metric, {static_cast<double>(RedOf(rgb)), static_cast<double>(GreenOf(rgb)),
                              static_cast<double>(BlueOf(rgb))});
}

}  // namespace

BrightnessChoice ChooseBrightness(const SourcePixels& source, const ColourChoice& choice, ColourMetric errorMetric,
                                  EnginePath path) {
  const PictureColours colours = CollectColours(source, choice);
  const std::size_t pixels = static_cast<std::size_t>(source.width) * source.height;
  std::size_t counted = 0;
  for (std::size_t p = 0; p < pixels; ++p) counted += KindOf(source, choice, p) != kSeeThroughPixel ? 1 : 0;

  // The matched distinct colours of each kind, their weights and their
  // points in the error's metric.
  struct KindColours {
    std::vector<uint32_t> rgb;
    std::vector<double> weight;
    std::vector<RealPoint> points;
  };
  std::array<KindColours, 2> kinds;
  for (std::size_t i = 0; i < colours.table.colours.size(); ++i) {
    if (colours.keptColour[i] >= 0) continue;
    const uint32_t key = colours.table.colours[i];
    KindColours& kind = kinds[(key & kGlowKeyBit) != 0 ? kGlowPixel : kOrdinaryPixel];
    kind.rgb.push_back(key & ~kGlowKeyBit);
    kind.weight.push_back(colours.table.counts[i]);
    kind.points.push_back(RealPointOfRgb(errorMetric, key & ~kGlowKeyBit));
  }
  std::array<GameCandidates, 2> candidates;
  for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
    candidates[kind] = PrepareCandidates(choice.palette, AllowedFor(choice, kind), choice.metric, path);
  }

  BrightnessChoice best;
  bool first = true;
  std::vector<uint8_t> nearest;
  for (int brightness = kLowestAutoBrightness; brightness <= kHighestAutoBrightness;
       brightness += kAutoBrightnessStep) {
    const std::array<RealPoint, 256> undone = UndoneGameColours(choice.palette, errorMetric, brightness);
    double total = 0;
    for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
      const KindColours& these = kinds[kind];
      nearest.resize(these.rgb.size());
      NearestColours(candidates[kind], brightness, these.rgb, nearest);
      for (std::size_t i = 0; i < these.rgb.size(); ++i) {
        total += these.weight[i] * RealColourError(errorMetric, these.points[i], undone[nearest[i]]);
      }
    }
    const double mean = counted == 0 ? 0.0 : total / static_cast<double>(counted);
    // Tried from the lowest up, so of two equally near 0 the lower is met first.
    if (first || mean < best.meanError || (mean == best.meanError && std::abs(brightness) < std::abs(best.brightness))) {
      best = {brightness, mean};
      first = false;
    }
  }
  return best;
}
