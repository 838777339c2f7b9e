// Reading and saving a 320x200 picture, each in a fresh temporary folder,
// and saving into output folders of many files.
// The console keeps its output on the emulated text screen: nothing reaches
// standard output while the benchmarks run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bmp/bmp_reader.h"
#include "bmp/bmp_writer.h"
#include "bmp/current_picture.h"
#include "core/saved_file.h"
#include "palette/palette_engine.h"
#include "tests/test_support.h"

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 200;

// A temporary folder holding an empty output folder OUT; the process works
// inside it while the benchmark runs and leaves it afterwards.
struct BenchFolder {
  std::filesystem::path start = std::filesystem::current_path();
  TempFolder folder;
  BenchFolder() {
    std::filesystem::create_directory(folder.Join("OUT"));
    std::filesystem::current_path(folder.path);
  }
  ~BenchFolder() { std::filesystem::current_path(start); }
};

// A 320x200 picture in memory with a pattern that uses every colour, saved
// through an identity ColourMap with the game palette.
void PrepareCurrentPicture() {
  ResetProgramState();
  Picture& picture = TheJob.CurrentPictureData;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.bitsPerPixel = 8;
  picture.fileLength = picture.declaredFileSize = 65078;
  picture.pixels.assign((kWidth + 1) * (kHeight + 1), 0);
  for (uint32_t y = 1; y <= kHeight; ++y) {
    for (uint32_t x = 1; x <= kWidth; ++x) {
      picture.pixels[y * (kWidth + 1) + x] = static_cast<uint8_t>(x * 3 + y * 7);
    }
  }
  for (int i = 0; i < 256; ++i) TheSelection.ColourMap[static_cast<std::size_t>(i)] = static_cast<int16_t>(i);
  TheJob.CurrentPicture = "BENCH.BMP";
  TheJob.OutputFolder = "OUT";
  TheJob.CrazyMode = false;
}

void BM_AnalysePicture(benchmark::State& state) {
  BenchFolder folder;
  PrepareCurrentPicture();
  // The picture to read is the writer's own output, moved out of OUT.
  WriteNewFile();
  std::filesystem::rename("OUT/BENCH_0.BMP", "BENCH.BMP");
  for (auto _ : state) {
    if (AnalysePicture() != Analysis::Accepted) {
      state.SkipWithError("picture refused");
      break;
    }
    benchmark::DoNotOptimize(TheJob.CurrentPictureData.pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65078);
}
BENCHMARK(BM_AnalysePicture)->Unit(benchmark::kMicrosecond);

// Fills the folder with that many other files.
bool FillFolder(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string name = folder + "/F" + std::to_string(100000 + i) + ".DAT";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
  }
  return true;
}

// The same read with range(0) other files beside the picture.
void BM_AnalysePictureInFullFolder(benchmark::State& state) {
  BenchFolder folder;
  PrepareCurrentPicture();
  WriteNewFile();
  std::filesystem::rename("OUT/BENCH_0.BMP", "BENCH.BMP");
  if (!FillFolder(".", static_cast<int>(state.range(0)))) {
    state.SkipWithError("cannot fill the folder");
    return;
  }
  for (auto _ : state) {
    if (AnalysePicture() != Analysis::Accepted) {
      state.SkipWithError("picture refused");
      break;
    }
  }
}
BENCHMARK(BM_AnalysePictureInFullFolder)->ArgName("files")->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_WriteNewFile(benchmark::State& state) {
  BenchFolder folder;
  PrepareCurrentPicture();
  for (auto _ : state) {
    WriteNewFile();
    // Each save takes a new version name; removing the file keeps every
    // iteration at the first one.
    state.PauseTiming();
    if (TheJob.LastSavedVersion != "BENCH_0.BMP") {
      state.SkipWithError("unexpected version name");
      break;
    }
    std::filesystem::remove("OUT/BENCH_0.BMP");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65078);
}
BENCHMARK(BM_WriteNewFile)->Unit(benchmark::kMicrosecond);

// One save into an output folder that already holds range(0) other files
// and range(1) versions of the picture (BENCH_0 onwards), so that the save
// takes the next name; the new version is removed between iterations.
void BM_WriteNewFileIntoFullFolder(benchmark::State& state) {
  BenchFolder folder;
  PrepareCurrentPicture();
  const auto versions = static_cast<std::size_t>(state.range(1));
  if (!FillFolder("OUT", static_cast<int>(state.range(0)))) {
    state.SkipWithError("cannot fill the folder");
    return;
  }
  for (std::size_t v = 0; v < versions; ++v) {
    WriteFileBytes("OUT/" + VersionName("BENCH", kVersionCharacters[v]), {'v'});
  }
  const std::string expected = VersionName("BENCH", kVersionCharacters[versions]);
  for (auto _ : state) {
    WriteNewFile();
    state.PauseTiming();
    if (TheJob.LastSavedVersion != expected) {
      state.SkipWithError("unexpected version name");
      break;
    }
    std::filesystem::remove("OUT/" + expected);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteNewFileIntoFullFolder)
    ->ArgNames({"files", "versions"})
    ->ArgsProduct({{0, 10000, 50000}, {0, 35}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
