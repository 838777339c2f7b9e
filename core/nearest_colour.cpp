// The nearest allowed palette colour: the metric's points handed to the
// searches of core/colour_search.h in batches.
#include "core/nearest_colour.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "core/brightness.h"

namespace {

// Each colour with its components looked up in the shift table, as a point.
void ShiftedPointsBy(ColourMetric metric, const std::array<int16_t, 256>& shifted, std::span<const uint32_t> colours,
                     std::span<MetricPoint> points) {
  // Points may be longer than colours, as in the last batch of NearestColours; the entries past
  // the colours are left as they were.
  assert(points.size() >= colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const uint32_t rgb = colours[i];
    const MetricPoint moved = {shifted[RedOf(rgb)], shifted[GreenOf(rgb)], shifted[BlueOf(rgb)]};
    if (metric == ColourMetric::Perceptual) {
      // The shift applies to red, green and blue, so it has to come before the conversion to the
      // metric's point. The narrowing to 8 bits relies on table entries within 0..255.
      points[i] = PointOf(metric, PackRgb(static_cast<uint8_t>(moved[0]), static_cast<uint8_t>(moved[1]),
                                          static_cast<uint8_t>(moved[2])));
    } else {
      points[i] = moved;  // red, green, blue as they are
    }
  }
}

// The sum search of at most one batch of points already inside the bounds.
void SearchSumPoints(std::span<const SumBlock> blocks, EnginePath path, std::span<const MetricPoint> points,
                     std::span<uint8_t> nearest) {
  // The local arrays hold one batch, so longer lists must be split by the caller, as
  // NearestToPoints and NearestColours do.
  assert(points.size() <= kSearchBatch && nearest.size() >= points.size());
  SumPoints scaled;
  scaled.count = points.size();
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The product is narrowed to 16 bits, which is why the points must be brought inside the
    // bounds before they get here.
    scaled.red[i] = static_cast<int16_t>(points[i][0] * kSumScale);
    scaled.green[i] = static_cast<int16_t>(points[i][1] * kSumScale);
    scaled.blue[i] = static_cast<int16_t>(points[i][2] * kSumScale);
  }
  std::array<int16_t, kSearchBatch> matches;
  SearchSums(blocks, scaled, kAlwaysMatch, std::span<int16_t>(matches.data(), points.size()), path);
  // The search writes 16-bit matches, so they pass through a local array before being stored as
  // 8-bit game colours.
  for (std::size_t i = 0; i < points.size(); ++i) nearest[i] = static_cast<uint8_t>(matches[i]);
}

// The common end of the single, batched and brightness-shifted searches. It does not clamp or
// split, so callers pass points inside the metric's bounds and at most kSearchBatch of them.
void SearchPoints(const GameCandidates& candidates, std::span<const MetricPoint> points, std::span<uint8_t> nearest) {
  // With no allowed colour there is nothing to search: each point gets 0, and entries of nearest
  // beyond the points stay untouched.
  if (candidates.count == 0) {
    std::fill(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(points.size()), 0);
    return;
  }
  const auto blocks = static_cast<std::size_t>(candidates.blockCount);
  if (candidates.metric == ColourMetric::Sum) {
    SearchSumPoints({candidates.sumBlocks.data(), blocks}, candidates.path, points, nearest);
  } else {
    SearchSquared({candidates.squaredBlocks.data(), blocks}, points, nearest, candidates.path);
  }
}

}  // namespace

// Packs the allowed colours together, so a slot is not a game colour: with only 3 and 7 allowed,
// index holds 3 and 7 in slots 0 and 1 and count is 2. The metric is stored with them because it
// decides which blocks are built here and which SearchPoints reads; changing it afterwards would
// search blocks that were never filled.
GameCandidates PrepareCandidates(const TargetPalette& palette, const ColourFlags& allowed, ColourMetric metric,
                                 EnginePath path) {
  GameCandidates candidates;
  candidates.metric = metric;
  // Resolved once here, so that each later search with these candidates uses the same path.
  candidates.path = ResolvedPath(path);
  int count = 0;
  for (int g = 0; g < 256; ++g) {
    if (allowed[g] == 0) continue;
    candidates.index[count] = static_cast<uint8_t>(g);
    candidates.points[count] = PointOf(metric, palette.rgb[g]);
    ++count;
  }
  candidates.count = count;
  const std::span<const uint8_t> gameColours(candidates.index.data(), static_cast<std::size_t>(count));
  if (metric == ColourMetric::Sum) {
    // Sum blocks are built from the palette itself, squared blocks from the metric points gathered
    // above.
    candidates.blockCount = MakeSumBlocks(palette, gameColours, candidates.sumBlocks);
  } else {
    candidates.blockCount = MakeSquaredBlocks(
        std::span<const MetricPoint>(candidates.points.data(), gameColours.size()), gameColours, candidates.squaredBlocks);
  }
  return candidates;
}

// A batch of one, for dithering, where an error-diffused point depends on the colours chosen
// before it and so cannot wait for a full batch. Clamping a point that is already clamped changes
// nothing.
uint8_t NearestToPoint(const GameCandidates& candidates, const MetricPoint& point) {
  const MetricPoint bounded = ClampedPoint(BoundsOf(candidates.metric), {point[0], point[1], point[2]});
  uint8_t nearest = 0;
  SearchPoints(candidates, std::span<const MetricPoint>(&bounded, 1), std::span<uint8_t>(&nearest, 1));
  return nearest;
}

// Clamps into a local batch, leaving the caller's points unchanged. Results keep the order of the
// points, and an empty list writes nothing.
void NearestToPoints(const GameCandidates& candidates, std::span<const MetricPoint> points, std::span<uint8_t> nearest) {
  assert(nearest.size() >= points.size());
  const PointBounds bounds = BoundsOf(candidates.metric);
  std::array<MetricPoint, kSearchBatch> bounded;
  for (std::size_t start = 0; start < points.size(); start += kSearchBatch) {
    // The last batch may be short: with kSearchBatch + 1 points, the second round has a count of
    // 1.
    const std::size_t count = std::min(kSearchBatch, points.size() - start);
    for (std::size_t i = 0; i < count; ++i) {
      for (int k = 0; k < 3; ++k) bounded[i][k] = std::clamp(points[start + i][k], bounds.lowest[k], bounds.highest[k]);
    }
    SearchPoints(candidates, std::span<const MetricPoint>(bounded.data(), count), nearest.subspan(start, count));
  }
}

// Builds the shift table once for the whole list and writes the points in the order of the
// colours, so a colour's number also finds its point.
void ShiftedPoints(ColourMetric metric, int brightness, std::span<const uint32_t> colours,
                   std::span<MetricPoint> points) {
  std::array<int16_t, 256> shifted;
  ShiftEveryLevel(brightness, shifted);
  ShiftedPointsBy(metric, shifted, colours, points);
}

// Shifts and searches one batch at a time, so the working memory stays fixed however long the list
// is.
void NearestColours(const GameCandidates& candidates, int brightness, std::span<const uint32_t> colours,
                    std::span<uint8_t> nearest) {
  assert(nearest.size() >= colours.size());
  std::array<int16_t, 256> shifted;
  ShiftEveryLevel(brightness, shifted);
  // Shifted colours lie inside the bounds of every metric.
  std::array<MetricPoint, kSearchBatch> points;
  for (std::size_t start = 0; start < colours.size(); start += kSearchBatch) {
    const std::size_t count = std::min(kSearchBatch, colours.size() - start);
    ShiftedPointsBy(candidates.metric, shifted, colours.subspan(start, count), points);
    // Only the first count points belong to this round; after a short last batch the rest of the
    // array still holds older points.
    SearchPoints(candidates, std::span<const MetricPoint>(points.data(), count), nearest.subspan(start, count));
  }
}
