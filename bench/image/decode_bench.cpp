// The converter's picture decoding from memory, one 256 x 256 picture a run,
// in the kinds texture makers keep: PNG (RGBA and palette), 24-bit BMP and
// 8-bit BMP (plain and RLE8). The files are built once, before timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/decode_image.h"
#include "tests/image/image_builder.h"

namespace {

constexpr uint32_t kSide = 256;

void Decode(benchmark::State& state, const std::vector<uint8_t>& file) {
  for (auto _ : state) {
    DecodeResult result = DecodeImage(file);
    if (!result.decoded) std::abort();
    benchmark::DoNotOptimize(result.image.rgba.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

void DecodePngRgba(benchmark::State& state) {
  static const std::vector<uint8_t> file = MakePngFile(MakePattern(kSide, kSide, true));
  Decode(state, file);
}

void DecodePngPalette(benchmark::State& state) {
  static const std::vector<uint8_t> file = MakePngFile(MakeIndexedPattern(kSide, kSide, 256));
  Decode(state, file);
}

void DecodeBmp24(benchmark::State& state) {
  static const std::vector<uint8_t> file = MakeBmpFile(MakePattern(kSide, kSide, false), {.bits = 24});
  Decode(state, file);
}

void DecodeBmp8(benchmark::State& state) {
  static const std::vector<uint8_t> file = MakeBmpFile(MakeIndexedPattern(kSide, kSide, 256), {.bits = 8});
  Decode(state, file);
}

void DecodeBmp8Rle(benchmark::State& state) {
  static const std::vector<uint8_t> file =
      MakeBmpFile(MakeIndexedPattern(kSide, kSide, 256), {.bits = 8, .compression = 1});
  Decode(state, file);
}

BENCHMARK(DecodePngRgba);
BENCHMARK(DecodePngPalette);
BENCHMARK(DecodeBmp24);
BENCHMARK(DecodeBmp8);
BENCHMARK(DecodeBmp8Rle);

}  // namespace
