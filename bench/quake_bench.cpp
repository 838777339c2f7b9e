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

#include "image/image.h"
#include "palette/auto_brightness.h"
#include "palette/dither.h"
#include "palette/nearest_colour.h"
#include "quake/mip_levels.h"

namespace {

constexpr uint32_t kSide = 256;

ColourFlags TextureRows() {
  ColourFlags allowed{};
  for (int g = 0; g < 224; ++g) allowed[g] = 1;
  return allowed;
}

// 65,536 distinct colours spread over the whole cube: an odd multiplier is
// one to one on 24-bit numbers.
const std::vector<uint32_t>& DistinctColours() {
  static const std::vector<uint32_t> colours = [] {
    std::vector<uint32_t> made(65536);
    for (uint32_t i = 0; i < made.size(); ++i) made[i] = (i * 0x9E3779B1u) & 0xFFFFFF;
    return made;
  }();
  return colours;
}

// Photo-like art: smooth colour fields with grain, 62,840 distinct colours
// in 65,536 pixels.
const Image& Picture() {
  static const Image picture = [] {
    Image made;
    made.width = kSide;
    made.height = kSide;
    made.rgba.resize(kSide * kSide * 4);
    std::mt19937 random(7);
    for (uint32_t y = 0; y < kSide; ++y) {
      for (uint32_t x = 0; x < kSide; ++x) {
        const double u = x / 256.0, v = y / 256.0;
        const auto level = [&](double value) {
          return static_cast<uint8_t>(std::clamp(static_cast<int>(value) + static_cast<int>(random() % 17) - 8, 0, 255));
        };
        uint8_t* at = made.rgba.data() + 4 * (y * kSide + x);
        at[0] = level(30 + 200 * u * v);
        at[1] = level(128 + 100 * std::sin(6 * u + 2 * v));
        at[2] = level(40 + 150 * v * (1 - u));
        at[3] = 255;
      }
    }
    return made;
  }();
  return picture;
}

SourcePixels PictureSource() { return {kSide, kSide, Picture().rgba, {}, {}, {}}; }

ColourChoice Choice(ColourMetric metric) {
  ColourChoice choice;
  choice.metric = metric;
  choice.brightness = 15;
  choice.allowed = TextureRows();
  return choice;
}

void NearestColoursBench(benchmark::State& state, ColourMetric metric, EnginePath path) {
  if (!EnginePathAvailable(path)) {
    state.SkipWithError("this processor cannot run the path");
    return;
  }
  const std::vector<uint32_t>& colours = DistinctColours();
  std::vector<uint8_t> nearest(colours.size());
  for (auto _ : state) {
    const GameCandidates candidates = PrepareCandidates(TextureRows(), metric, path);
    NearestColours(candidates, 15, colours, nearest);
    benchmark::DoNotOptimize(nearest.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}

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
  const std::vector<uint32_t>& colours = DistinctColours();
  std::vector<MetricPoint> points(colours.size());
  for (auto _ : state) {
    ShiftedPoints(ColourMetric::Perceptual, 15, colours, points);
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}
BENCHMARK(BM_PerceptualPoints)->Unit(benchmark::kMicrosecond);

void PictureBench(benchmark::State& state, ColourMetric metric, DitherMethod method) {
  const SourcePixels source = PictureSource();
  const ColourChoice choice = Choice(metric);
  for (auto _ : state) {
    std::vector<uint8_t> indices = DitherPicture(source, choice, method);
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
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

void BM_MipLevels(benchmark::State& state) {
  for (auto _ : state) {
    MipSources sources = MakeMipLevels(Picture(), {}, false);
    benchmark::DoNotOptimize(sources.levels[2].rgba.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_MipLevels)->Unit(benchmark::kMicrosecond);

void BM_ChooseBrightnessSum(benchmark::State& state) {
  const SourcePixels source = PictureSource();
  const ColourChoice choice = Choice(ColourMetric::Sum);
  for (auto _ : state) benchmark::DoNotOptimize(ChooseBrightness(source, choice, ColourMetric::Sum));
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ChooseBrightnessSum)->Unit(benchmark::kMillisecond);

}  // namespace
