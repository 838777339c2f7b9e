// The nearest-colour search over every allowed colour against the search
// cube by cube, on what each program searches: the editor's 256 picture
// colours (the samples' palettes, a gradient, a random palette) and the
// converter's tens of thousands of distinct colours (a photo-like picture, a
// smooth gradient, colours spread over the whole cube). Rows 0-13 allowed,
// no brightness shift; the candidates are prepared inside the timing, as
// each call of the programs prepares them. Each pair is checked equal before
// it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "bench/bench_pictures.h"
#include "palette/colour_match.h"
#include "palette/nearest_colour.h"

namespace {

// Times rival ways of finding the nearest allowed game colour for the same lists of packed
// colours. Palettes come through ColoursOf and larger sets through ManyColours, and both go either
// to RunNearest, which forces one of two searches, or to RunSortedScan, which sorts and scans by
// component sum. These two compare complete results before timing and skip the benchmark on any
// difference. BM_EditorMatch calls MatchColours directly, without such a comparison.
std::vector<uint32_t> ColoursOf(const Palette& palette) {
  std::vector<uint32_t> colours;
  // Order and repeated colours are kept, so result i belongs to palette entry i. The casts keep
  // only the low eight bits, so components must lie in 0 to 255; 256 would become 0.
  for (const Colour& colour : palette) {
    colours.push_back(PackRgb(static_cast<uint8_t>(colour[kRed]), static_cast<uint8_t>(colour[kGreen]),
                              static_cast<uint8_t>(colour[kBlue])));
  }
  return colours;
}

std::vector<uint8_t> Nearest(const std::vector<uint32_t>& colours, ColourMetric metric, bool byCells) {
  GameCandidates candidates = PrepareCandidates(TextureRows(), metric);
  // The threshold decides which search runs: 0 lets any number of colours go cube by cube, while
  // the largest size_t is a count no list reaches, so every colour is searched whole.
  candidates.cellSearchFrom = byCells ? 0 : std::numeric_limits<std::size_t>::max();
  std::vector<uint8_t> nearest(colours.size());
  NearestColours(candidates, 0, colours, nearest);
  return nearest;
}

void RunNearest(benchmark::State& state, const std::vector<uint32_t>& colours, ColourMetric metric, bool byCells) {
  // Both searches run here whichever one is to be timed, so neither can post a time for a wrong
  // answer. This also touches the colours and the code once before the loop starts.
  if (Nearest(colours, metric, true) != Nearest(colours, metric, false)) {
    state.SkipWithError("the two searches disagree");
    return;
  }
  // The loop repeats the steps of Nearest instead of calling it, which keeps the allocation of the
  // result vector out of the time.
  std::vector<uint8_t> nearest(colours.size());
  for (auto _ : state) {
    GameCandidates candidates = PrepareCandidates(TextureRows(), metric);
    candidates.cellSearchFrom = byCells ? 0 : std::numeric_limits<std::size_t>::max();
    NearestColours(candidates, 0, colours, nearest);
    benchmark::DoNotOptimize(nearest.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}

// The editor's own call, as UpdateColourMap makes it.
void BM_EditorMatch(benchmark::State& state, int palette) {
  const Palette& colours = EditorPalettes()[palette].palette;
  PaletteMap map{};
  for (auto _ : state) {
    MatchColours(colours, TextureRows(), 0, map);
    benchmark::DoNotOptimize(map.data());
    benchmark::ClobberMemory();
  }
}

void BM_Editor256Whole(benchmark::State& state, int palette) {
  RunNearest(state, ColoursOf(EditorPalettes()[palette].palette), ColourMetric::Sum, false);
}
void BM_Editor256ByCells(benchmark::State& state, int palette) {
  RunNearest(state, ColoursOf(EditorPalettes()[palette].palette), ColourMetric::Sum, true);
}

// The numbers are positions in EditorPalettes(), so the labels are right only while that order
// holds. Any benchmark taking a state and a palette number can be passed in.
#define HUESMITH_EDITOR_PALETTES(bench)                             \
  BENCHMARK_CAPTURE(bench, bricks, 0)->Unit(benchmark::kMicrosecond);   \
  BENCHMARK_CAPTURE(bench, skin, 1)->Unit(benchmark::kMicrosecond);     \
  BENCHMARK_CAPTURE(bench, tile, 2)->Unit(benchmark::kMicrosecond);     \
  BENCHMARK_CAPTURE(bench, gradient, 3)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(bench, random, 4)->Unit(benchmark::kMicrosecond)
HUESMITH_EDITOR_PALETTES(BM_EditorMatch);
HUESMITH_EDITOR_PALETTES(BM_Editor256Whole);
HUESMITH_EDITOR_PALETTES(BM_Editor256ByCells);

// All three lists are built together on the first call, which the benchmarks make before their
// loops, so the work is not timed. The set must be 0, 1 or 2, in the order that
// HUESMITH_MANY_COLOURS labels them.
const std::vector<uint32_t>& ManyColours(int set) {
  static const std::vector<std::vector<uint32_t>> sets = {DistinctColoursOf(PhotoLikePicture()),
                                                          DistinctColoursOf(GradientPicture()), SpreadColours()};
  return sets[static_cast<std::size_t>(set)];
}

void BM_ManyWhole(benchmark::State& state, int set, ColourMetric metric) { RunNearest(state, ManyColours(set), metric, false); }
void BM_ManyByCells(benchmark::State& state, int set, ColourMetric metric) { RunNearest(state, ManyColours(set), metric, true); }

#define HUESMITH_MANY_COLOURS(bench)                                                                     \
  BENCHMARK_CAPTURE(bench, photo_sum, 0, ColourMetric::Sum)->Unit(benchmark::kMicrosecond);               \
  BENCHMARK_CAPTURE(bench, gradient_sum, 1, ColourMetric::Sum)->Unit(benchmark::kMicrosecond);            \
  BENCHMARK_CAPTURE(bench, spread_sum, 2, ColourMetric::Sum)->Unit(benchmark::kMicrosecond);              \
  BENCHMARK_CAPTURE(bench, photo_rgb, 0, ColourMetric::Rgb)->Unit(benchmark::kMicrosecond);               \
  BENCHMARK_CAPTURE(bench, gradient_rgb, 1, ColourMetric::Rgb)->Unit(benchmark::kMicrosecond);            \
  BENCHMARK_CAPTURE(bench, spread_rgb, 2, ColourMetric::Rgb)->Unit(benchmark::kMicrosecond);              \
  BENCHMARK_CAPTURE(bench, photo_perceptual, 0, ColourMetric::Perceptual)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(bench, gradient_perceptual, 1, ColourMetric::Perceptual)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(bench, spread_perceptual, 2, ColourMetric::Perceptual)->Unit(benchmark::kMicrosecond)
HUESMITH_MANY_COLOURS(BM_ManyWhole);
HUESMITH_MANY_COLOURS(BM_ManyByCells);

// Where the search by cubes starts to pay: the first n colours of the
// photo-like picture, by squared RGB distance.
const std::vector<uint32_t>& FirstPhotoColours(std::size_t n) {
  static std::vector<std::vector<uint32_t>> made(64);
  // The slot is the number of trailing zero bits, so 256 uses slot 8 and 1024 slot 10. That is
  // unique only for powers of two: 384 would share slot 7 with 128, and 0 has no defined result.
  // The outer vector keeps its 64 slots, so references handed out earlier stay valid.
  std::vector<uint32_t>& colours = made[static_cast<std::size_t>(__builtin_ctzll(n))];
  // The photo-like picture must have at least n distinct colours, or the end of this range would
  // lie beyond the list.
  if (colours.empty()) colours.assign(ManyColours(0).begin(), ManyColours(0).begin() + static_cast<std::ptrdiff_t>(n));
  return colours;
}
void BM_RgbSizesWhole(benchmark::State& state) {
  RunNearest(state, FirstPhotoColours(static_cast<std::size_t>(state.range(0))), ColourMetric::Rgb, false);
}
void BM_RgbSizesByCells(benchmark::State& state) {
  RunNearest(state, FirstPhotoColours(static_cast<std::size_t>(state.range(0))), ColourMetric::Rgb, true);
}
// A multiplier of 4 gives the sizes 256, 1024, 4096 and 16384, all powers of two as
// FirstPhotoColours needs.
BENCHMARK(BM_RgbSizesWhole)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgbSizesByCells)->RangeMultiplier(4)->Range(256, 16384)->Unit(benchmark::kMicrosecond);

// The pruned search by component sums, written out for comparison: the
// allowed colours sorted by the sum of their components, since
// |db| + |dg| + |dr| >= |difference of the sums|, scanned outward from the
// colour's own sum until no candidate left can be as near.
struct BySum {
  int sum;
  uint8_t game;
};

std::vector<BySum> SortedBySum() {
  std::vector<BySum> sorted;
  const ColourFlags allowed = TextureRows();
  for (int g = 0; g < 256; ++g) {
    if (allowed[g] == 0) continue;
    const Colour& colour = kGamePalette[g];
    sorted.push_back({colour[kBlue] + colour[kGreen] + colour[kRed], static_cast<uint8_t>(g)});
  }
  // Colours with equal sums stay in index order. The answer does not rest on this, since
  // ScanOutward settles ties by index itself.
  std::stable_sort(sorted.begin(), sorted.end(), [](const BySum& a, const BySum& b) { return a.sum < b.sum; });
  return sorted;
}

uint8_t ScanOutward(const std::vector<BySum>& sorted, uint32_t rgb) {
  const int red = RedOf(rgb), green = GreenOf(rgb), blue = BlueOf(rgb);
  const int sum = red + green + blue;
  // This is the first candidate whose sum is not less than the colour's, and below is the one
  // before it, or -1 if there is none. With sums 0, 48 and 96 and a colour of sum 50, above is 2
  // and below is 1.
  auto above = static_cast<std::ptrdiff_t>(
      std::lower_bound(sorted.begin(), sorted.end(), sum, [](const BySum& c, int s) { return c.sum < s; }) - sorted.begin());
  auto below = above - 1;
  const auto size = static_cast<std::ptrdiff_t>(sorted.size());
  int best = std::numeric_limits<int>::max();
  uint8_t chosen = 0;
  const auto consider = [&](const BySum& c) {
    const Colour& colour = kGamePalette[c.game];
    const int distance = std::abs(colour[kRed] - red) + std::abs(colour[kGreen] - green) + std::abs(colour[kBlue] - blue);
    // Equal distances go to the lower game index, whichever is met first: 12 beats 40 even when 40
    // was seen earlier. Without this the result would depend on the scan's direction and could
    // differ from NearestColours.
    if (distance < best || (distance == best && c.game < chosen)) {
      best = distance;
      chosen = c.game;
    }
  };
  while (below >= 0 || above < size) {
    // A side that has run out reports the largest int, so the other side is taken and no index
    // leaves the vector.
    const int gapBelow = below >= 0 ? sum - sorted[static_cast<std::size_t>(below)].sum : std::numeric_limits<int>::max();
    const int gapAbove = above < size ? sorted[static_cast<std::size_t>(above)].sum - sum : std::numeric_limits<int>::max();
    // Gaps only grow outward, so once the smaller one exceeds best, nothing further can win. For
    // red 20, green 20, blue 10 and a grey of 16, the distance is 4 + 4 + 6 = 14; if the next gaps
    // are 50 and 46, the scan ends. An equal gap must still be tried, as it may tie with a lower
    // index.
    if (std::min(gapBelow, gapAbove) > best) break;
    if (gapBelow <= gapAbove) {
      consider(sorted[static_cast<std::size_t>(below--)]);
    } else {
      consider(sorted[static_cast<std::size_t>(above++)]);
    }
  }
  return chosen;
}

void RunSortedScan(benchmark::State& state, const std::vector<uint32_t>& colours) {
  const std::vector<BySum> check = SortedBySum();
  std::vector<uint8_t> scanned(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) scanned[i] = ScanOutward(check, colours[i]);
  if (scanned != Nearest(colours, ColourMetric::Sum, false)) {
    state.SkipWithError("the scan and the search disagree");
    return;
  }
  for (auto _ : state) {
    // Sorting is repeated inside the timing because RunNearest also times the preparation of its
    // candidates.
    const std::vector<BySum> sorted = SortedBySum();
    for (std::size_t i = 0; i < colours.size(); ++i) scanned[i] = ScanOutward(sorted, colours[i]);
    benchmark::DoNotOptimize(scanned.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}

void BM_Editor256SortedScan(benchmark::State& state, int palette) {
  RunSortedScan(state, ColoursOf(EditorPalettes()[palette].palette));
}
HUESMITH_EDITOR_PALETTES(BM_Editor256SortedScan);
void BM_ManySortedScan(benchmark::State& state, int set) { RunSortedScan(state, ManyColours(set)); }
// Only the sum metric appears here, because the scan measures distance as the sum of component
// differences and its stopping rule is built on that.
BENCHMARK_CAPTURE(BM_ManySortedScan, photo_sum, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ManySortedScan, gradient_sum, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ManySortedScan, spread_sum, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
