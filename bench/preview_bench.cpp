// The preview sheet beside the conversion it shows, for the same 256 x 256
// pictures: the converter's own work for a picture (the colour match, the
// figures and the BMP file's bytes) against the sheet's (drawing its eight
// panels and its PNG file's bytes). Files on disk are left out of both.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "convert/conversion.h"
#include "convert/output_file.h"
#include "convert/preview_sheet.h"

namespace {

const Image& BenchPicture(int picture) {
  return picture == 0 ? PhotoLikePicture() : picture == 1 ? GradientPicture() : SamplePicture("TILE.BMP");
}

void SetLabel(benchmark::State& state) {
  const int picture = static_cast<int>(state.range(0));
  state.SetLabel(picture == 0 ? "photo-like 256x256" : picture == 1 ? "gradient 256x256" : "TILE.BMP 64x64 8-bit");
}

// The editor's conversion with the texture rows.
ConversionSettings TextureSettings() {
  ConversionSettings settings;
  settings.allowed = TextureRows();
  return settings;
}

void BM_ConvertPicture(benchmark::State& state) {
  Image picture = BenchPicture(static_cast<int>(state.range(0)));
  std::vector<uint8_t> file;
  for (auto _ : state) {
    const ConvertedPicture converted = ConvertPicture(picture, {}, kGameTargetPalette, TextureSettings());
    EncodeOutput(converted, OutputFormat::Bmp, kGameTargetPalette, file);
    benchmark::DoNotOptimize(file.data());
  }
  SetLabel(state);
}
BENCHMARK(BM_ConvertPicture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PreviewSheet(benchmark::State& state) {
  Image picture = BenchPicture(static_cast<int>(state.range(0)));
  const ConvertedPicture converted = ConvertPicture(picture, {}, kGameTargetPalette, TextureSettings());
  const LightTable light = MakeLightTable(kGameTargetPalette);
  std::vector<uint8_t> png;
  for (auto _ : state) {
    EncodePreviewSheet(picture, converted, ColourMetric::Sum, kGameTargetPalette, light, png);
    benchmark::DoNotOptimize(png.data());
  }
  SetLabel(state);
}
BENCHMARK(BM_PreviewSheet)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The sheet's drawing alone, without the PNG.
void BM_PreviewSheetDrawing(benchmark::State& state) {
  Image picture = BenchPicture(static_cast<int>(state.range(0)));
  const ConvertedPicture converted = ConvertPicture(picture, {}, kGameTargetPalette, TextureSettings());
  const LightTable light = MakeLightTable(kGameTargetPalette);
  for (auto _ : state) {
    const PreviewSheet sheet = DrawPreviewSheet(picture, converted, ColourMetric::Sum, kGameTargetPalette, light);
    benchmark::DoNotOptimize(sheet.rgb.data());
  }
  SetLabel(state);
}
BENCHMARK(BM_PreviewSheetDrawing)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
