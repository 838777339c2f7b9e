// The converter's colour rules and the mip levels: the nearest allowed game
// colour of 65,536 distinct colours in each metric (vector and portable
// searches), a 256 x 256 picture matched whole, dithered, given its smaller
// mip levels, and searched for its best brightness. Rows 0-13 allowed
// (the texture preset); inputs are made once, before timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_pictures.h"
#include "core/auto_brightness.h"
#include "core/colour_table.h"
#include "core/dither.h"
#include "core/nearest_colour.h"
#include "image/image.h"
#include "quake/mip_levels.h"

namespace {

// Times the steps of matching colours to the game palette, first apart and then together. The
// searches alone run over spread colours and prepare their candidates inside every iteration,
// while the picture runs hand pixels and a ColourChoice to DitherPicture. Two further runs split
// the plain match into numbering the picture's keys and searching its distinct colours. The
// brightness runs select a picture by number, time ChooseBrightness, and work out the unshifted
// error for comparison once the loop has ended.
SourcePixels PictureSource() { return {kBenchSide, kBenchSide, PhotoLikePicture().rgba, {}, {}, {}}; }

// PictureBench and BM_ChooseBrightness both start from this choice. Its brightness of 15 and its
// rows are the ones the separate searches pass by hand, so a part can be set against the whole;
// change them here and the other calls need the same change.
ColourChoice Choice(ColourMetric metric) {
  ColourChoice choice;
  choice.metric = metric;
  choice.brightness = 15;
  choice.allowed = TextureRows();
  return choice;
}

// The path is tested before anything else, because the AVX2 runs name their path outright and a
// processor without it must report an error instead of a time. The result vector is sized once
// outside the loop, so its allocation is not counted.
void NearestColoursBench(benchmark::State& state, ColourMetric metric, EnginePath path) {
  if (!EnginePathAvailable(path)) {
    state.SkipWithError("this processor cannot run the path");
    return;
  }
  const std::vector<uint32_t>& colours = SpreadColours();
  std::vector<uint8_t> nearest(colours.size());
  for (auto _ : state) {
    // Preparing anew in each iteration puts the cost of setting up the allowed colours for this
    // metric and path into the time, next to the 65,536 lookups.
    const GameCandidates candidates = PrepareCandidates(kGameTargetPalette, TextureRows(), metric, path);
    NearestColours(candidates, 15, colours, nearest);
    benchmark::DoNotOptimize(nearest.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}

// These runs ask for Avx2 by name, not Automatic, so that each one and its Plain partner measure
// two known paths over the same colours.
void BM_NearestSum(benchmark::State& state) { NearestColoursBench(state, ColourMetric::Sum, EnginePath::Avx2); }
void BM_NearestRgb(benchmark::State& state) { NearestColoursBench(state, ColourMetric::Rgb, EnginePath::Avx2); }
void BM_NearestPerceptual(benchmark::State& state) { NearestColoursBench(state, ColourMetric::Perceptual, EnginePath::Avx2); }
void BM_NearestSumPlain(benchmark::State& state) { NearestColoursBench(state, ColourMetric::Sum, EnginePath::Plain); }
void BM_NearestRgbPlain(benchmark::State& state) { NearestColoursBench(state, ColourMetric::Rgb, EnginePath::Plain); }
void BM_NearestPerceptualPlain(benchmark::State& state) {
  NearestColoursBench(state, ColourMetric::Perceptual, EnginePath::Plain);
}
BENCHMARK(BM_NearestSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestPerceptual)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestSumPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestRgbPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestPerceptualPlain)->Unit(benchmark::kMicrosecond);

// The points alone: what the perceptual metric adds before any search.
void BM_PerceptualPoints(benchmark::State& state) {
  const std::vector<uint32_t>& colours = SpreadColours();
  std::vector<MetricPoint> points(colours.size());
  for (auto _ : state) {
    // The shift is 15 and the colours are those of BM_NearestPerceptual, so this time can be read
    // as a share of that one. No candidates are prepared here, as the points depend only on the
    // metric, the shift and the colours.
    ShiftedPoints(ColourMetric::Perceptual, 15, colours, points);
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}
BENCHMARK(BM_PerceptualPoints)->Unit(benchmark::kMicrosecond);

// One body serves every metric and method: DitherMethod::None gives the plain match, the others
// add dithering to the same source and choice. The index vector is returned by value, so its
// creation is inside the timing. Items are pixels here, not distinct colours, and the rates are
// not directly comparable with those of the searches alone.
void PictureBench(benchmark::State& state, ColourMetric metric, DitherMethod method) {
  const SourcePixels source = PictureSource();
  const ColourChoice choice = Choice(metric);
  for (auto _ : state) {
    std::vector<uint8_t> indices = DitherPicture(source, choice, method);
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetItemsProcessed(state.iterations() * kBenchSide * kBenchSide);
}

void BM_MatchPictureSum(benchmark::State& state) { PictureBench(state, ColourMetric::Sum, DitherMethod::None); }
void BM_MatchPictureRgb(benchmark::State& state) { PictureBench(state, ColourMetric::Rgb, DitherMethod::None); }
void BM_MatchPicturePerceptual(benchmark::State& state) { PictureBench(state, ColourMetric::Perceptual, DitherMethod::None); }
void BM_FloydSteinbergSum(benchmark::State& state) { PictureBench(state, ColourMetric::Sum, DitherMethod::FloydSteinberg); }
void BM_FloydSteinbergRgb(benchmark::State& state) { PictureBench(state, ColourMetric::Rgb, DitherMethod::FloydSteinberg); }
void BM_FloydSteinbergPerceptual(benchmark::State& state) {
  PictureBench(state, ColourMetric::Perceptual, DitherMethod::FloydSteinberg);
}
void BM_OrderedSum(benchmark::State& state) { PictureBench(state, ColourMetric::Sum, DitherMethod::Ordered); }
void BM_OrderedRgb(benchmark::State& state) { PictureBench(state, ColourMetric::Rgb, DitherMethod::Ordered); }
void BM_OrderedPerceptual(benchmark::State& state) { PictureBench(state, ColourMetric::Perceptual, DitherMethod::Ordered); }
BENCHMARK(BM_MatchPictureSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchPictureRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchPicturePerceptual)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloydSteinbergSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloydSteinbergRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloydSteinbergPerceptual)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderedSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderedRgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderedPerceptual)->Unit(benchmark::kMicrosecond);

// The two parts of BM_MatchPictureSum apart: the picture's keys made and
// numbered (each distinct colour once), and the search of its distinct
// colours, below which no whole match can go.
void BM_PictureDistinctKeys(benchmark::State& state) {
  const Image& image = PhotoLikePicture();
  std::vector<uint32_t> keys(std::size_t{kBenchSide} * kBenchSide), distinct;
  KeyNumbering numbering;
  for (auto _ : state) {
    // The keys are packed again in every iteration because making them is part of the measured
    // work. Four bytes are stored per pixel and the fourth is left out: pixel 257 reads bytes
    // 1028, 1029 and 1030 and skips 1031.
    for (std::size_t p = 0; p < keys.size(); ++p) {
      keys[p] = PackRgb(image.rgba[4 * p], image.rgba[4 * p + 1], image.rgba[4 * p + 2]);
    }
    NumberDistinctKeys(keys, distinct, numbering);
    benchmark::DoNotOptimize(keys.data());
  }
  // Read after the loop, this is the count left by the last iteration; it tells how many of the
  // 65,536 pixels still need a search.
  state.counters["distinct"] = static_cast<double>(distinct.size());
  state.SetItemsProcessed(state.iterations() * kBenchSide * kBenchSide);
}
BENCHMARK(BM_PictureDistinctKeys)->Unit(benchmark::kMicrosecond);

void BM_PictureNearestSum(benchmark::State& state) {
  const Image& image = PhotoLikePicture();
  std::vector<uint32_t> keys(std::size_t{kBenchSide} * kBenchSide), distinct;
  for (std::size_t p = 0; p < keys.size(); ++p) {
    keys[p] = PackRgb(image.rgba[4 * p], image.rgba[4 * p + 1], image.rgba[4 * p + 2]);
  }
  KeyNumbering numbering;
  NumberDistinctKeys(keys, distinct, numbering);
  // The size must be taken after NumberDistinctKeys has filled the list, since the search gives
  // one result for each distinct colour and not for each pixel.
  std::vector<uint8_t> nearest(distinct.size());
  for (auto _ : state) {
    const GameCandidates candidates = PrepareCandidates(kGameTargetPalette, TextureRows(), ColourMetric::Sum, EnginePath::Automatic);
    NearestColours(candidates, 15, distinct, nearest);
    benchmark::DoNotOptimize(nearest.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(distinct.size()));
}
BENCHMARK(BM_PictureNearestSum)->Unit(benchmark::kMicrosecond);

void BM_MipLevels(benchmark::State& state) {
  for (auto _ : state) {
    MipSources sources = MakeMipLevels(PhotoLikePicture(), {}, false);
    benchmark::DoNotOptimize(sources.levels[2].rgba.data());
  }
  // The rate counts the 65,536 pixels of the full picture, not the smaller number in the levels
  // made from it.
  state.SetItemsProcessed(state.iterations() * kBenchSide * kBenchSide);
}
BENCHMARK(BM_MipLevels)->Unit(benchmark::kMicrosecond);

// The brightness search: its cost, and what it chooses. Counters: the
// brightness chosen, its mean undone error, and the mean error unshifted.
SourcePixels SourceOfImage(const Image& image) {
  return {image.width, image.height, image.rgba, image.palette, image.indices, {}};
}

// The numbers here must stay in step with the picture numbers in HUESMITH_BRIGHTNESS_PICTURES,
// whose labels are fixed text. Any number outside 0 to 3 gives the gradient.
const Image& BrightnessPicture(int picture) {
  switch (picture) {
    case 0: return SamplePicture("BRICKS.BMP");
    case 1: return SamplePicture("SKIN.BMP");
    case 2: return SamplePicture("TILE.BMP");
    case 3: return PhotoLikePicture();
    default: return GradientPicture();
  }
}

void BM_ChooseBrightness(benchmark::State& state, int picture, ColourMetric metric) {
  const Image& image = BrightnessPicture(picture);
  const SourcePixels source = SourceOfImage(image);
  ColourChoice choice = Choice(metric);
  if (picture == 1) {
    // The skin preset: no shirt, pants or fullbright rows.
    for (const int row : {1, 6, 14, 15}) {
      // A row holds 16 neighbouring palette indices, so row 6 clears 96 to 111. Rows 14 and 15 are
      // already off in the texture preset, which leaves rows 1 and 6 as the real difference for
      // the skin.
      for (int i = 0; i < 16; ++i) choice.allowed[16 * row + i] = 0;
    }
  }
  BrightnessChoice found;
  for (auto _ : state) {
    found = ChooseBrightness(source, choice, metric);
    benchmark::DoNotOptimize(found);
  }
  // Setting the brightness to 0 must wait until the timed searches are over and come before the
  // last counter. MatchPicture and MeanColourError then both work on unshifted colours, which
  // gives the figure that the chosen brightness has to beat.
  choice.brightness = 0;
  state.counters["brightness"] = found.brightness;
  state.counters["error"] = found.meanError;
  state.counters["error_at_0"] = MeanColourError(source, MatchPicture(source, choice), choice, metric);
  state.SetItemsProcessed(state.iterations() * image.width * image.height);
}
// Each use registers five benchmarks, with the metric's name pasted onto the picture's, as in
// bricks_sum. The last registration has no semicolon because the line that uses the macro supplies
// it.
#define HUESMITH_BRIGHTNESS_PICTURES(metricName, metric)                                                     \
  BENCHMARK_CAPTURE(BM_ChooseBrightness, bricks_##metricName, 0, metric)->Unit(benchmark::kMillisecond);   \
  BENCHMARK_CAPTURE(BM_ChooseBrightness, skin_##metricName, 1, metric)->Unit(benchmark::kMillisecond);     \
  BENCHMARK_CAPTURE(BM_ChooseBrightness, tile_##metricName, 2, metric)->Unit(benchmark::kMillisecond);     \
  BENCHMARK_CAPTURE(BM_ChooseBrightness, photo_##metricName, 3, metric)->Unit(benchmark::kMillisecond);    \
  BENCHMARK_CAPTURE(BM_ChooseBrightness, gradient_##metricName, 4, metric)->Unit(benchmark::kMillisecond)
HUESMITH_BRIGHTNESS_PICTURES(sum, ColourMetric::Sum);
HUESMITH_BRIGHTNESS_PICTURES(rgb, ColourMetric::Rgb);
HUESMITH_BRIGHTNESS_PICTURES(perceptual, ColourMetric::Perceptual);

}  // namespace
