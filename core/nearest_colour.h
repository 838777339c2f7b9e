// The nearest allowed colour of a palette in any of the colour metrics, for
// many colours at once or for one point at a time. Pure.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "core/colour_metric.h"
#include "core/colour_search.h"

// The allowed colours of a palette as points of one metric, laid out for
// the searches. Made once, then used for any number of searches.
struct GameCandidates {
  ColourMetric metric = ColourMetric::Sum;
  EnginePath path = EnginePath::Plain;  // the search taken: Plain or Avx2
  int count = 0;                        // allowed game colours
  std::array<uint8_t, 256> index{};     // the game colour of each candidate, ascending
  std::array<MetricPoint, 256> points{};
  // The candidates laid out for the metric's search: blocks of the sum
  // search for the sum metric, of the squared search for the others.
  std::array<SumBlock, 16> sumBlocks{};
  std::array<SquaredBlock, 32> squaredBlocks{};
  int blockCount = 0;
};

// The colours of the palette whose flag is not 0, as points of the metric.
// A path that this processor cannot run gives the automatic one.
GameCandidates PrepareCandidates(const TargetPalette& palette, const ColourFlags& allowed, ColourMetric metric,
                                 EnginePath path = EnginePath::Automatic);

// The candidate nearest to the point by the metric's distance, the lowest
// game colour among equally near ones; 0 when there is no candidate. The
// point is first moved into the metric's bounds.
uint8_t NearestToPoint(const GameCandidates& candidates, const MetricPoint& point);
// NearestToPoint of every point; nearest holds as many entries as points.
void NearestToPoints(const GameCandidates& candidates, std::span<const MetricPoint> points, std::span<uint8_t> nearest);

// The points of colours (0xRRGGBB) after the brightness shift (a percentage),
// each component shifted as the editor shifts it.
void ShiftedPoints(ColourMetric metric, int brightness, std::span<const uint32_t> colours,
                   std::span<MetricPoint> points);
// The nearest candidate to each colour (0xRRGGBB) after the brightness
// shift, as NearestToPoint of its shifted point: with the sum metric the
// editor's choice (MatchColours) wherever the editor finds one (a sum below
// 765). Any number of colours; nearest holds as many entries.
void NearestColours(const GameCandidates& candidates, int brightness, std::span<const uint32_t> colours,
                    std::span<uint8_t> nearest);
