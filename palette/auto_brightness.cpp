// The brightness search.
//
// Only the pixels that are matched change with the brightness; see-through
// pixels do not count, and kept pixels count with no error (their colour is
// the game colour they keep). Each distinct colour is matched once per
// brightness and weighted by its pixels. Equal conversions add the same
// errors in the same order, so they give equal means; with the sum and RGB
// metrics every error is whole and the sums are exact (below 2^53).
#include "palette/auto_brightness.h"

#include <cstdlib>

#include "palette/nearest_colour.h"

BrightnessChoice ChooseBrightness(const SourcePixels& source, const ColourChoice& choice, ColourMetric errorMetric, EnginePath path) {
  const PictureColours colours = CollectColours(source, choice);
  const std::size_t pixels = static_cast<std::size_t>(source.width) * source.height;
  std::size_t counted = 0;
  for (std::size_t p = 0; p < pixels; ++p) counted += KindOf(source, choice, p) != kSeeThroughPixel ? 1 : 0;

  std::array<MetricPoint, 256> gamePoints;
  for (int g = 0; g < 256; ++g) gamePoints[g] = PointOf(errorMetric, GameRgb(g));
  // The matched distinct colours of each kind, their weights and their
  // points in the error's metric.
  struct KindColours {
    std::vector<uint32_t> rgb;
    std::vector<double> weight;
    std::vector<MetricPoint> points;
  };
  std::array<KindColours, 2> kinds;
  for (std::size_t i = 0; i < colours.table.colours.size(); ++i) {
    if (colours.keptColour[i] >= 0) continue;
    const uint32_t key = colours.table.colours[i];
    KindColours& kind = kinds[(key & kGlowKeyBit) != 0 ? kGlowPixel : kOrdinaryPixel];
    kind.rgb.push_back(key & ~kGlowKeyBit);
    kind.weight.push_back(colours.table.counts[i]);
    kind.points.push_back(PointOf(errorMetric, key & ~kGlowKeyBit));
  }
  std::array<GameCandidates, 2> candidates;
  for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
    candidates[kind] = PrepareCandidates(AllowedFor(choice, kind), choice.metric, path);
  }

  BrightnessChoice best;
  bool first = true;
  std::vector<uint8_t> nearest;
  for (int brightness = kLowestAutoBrightness; brightness <= kHighestAutoBrightness;
       brightness += kAutoBrightnessStep) {
    double total = 0;
    for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
      const KindColours& these = kinds[kind];
      nearest.resize(these.rgb.size());
      NearestColours(candidates[kind], brightness, these.rgb, nearest);
      for (std::size_t i = 0; i < these.rgb.size(); ++i) {
        total += these.weight[i] * ColourError(errorMetric, these.points[i], gamePoints[nearest[i]]);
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
