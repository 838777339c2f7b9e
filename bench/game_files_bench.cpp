// The game's files read by the converter's readers: a 100 MB PAK listed
// (its directory alone) beside the whole archive read, and 500 textures of
// a WAD taken out as PNG beside the floor of encoding those pictures alone.
// The archive is written once to a scratch file before timing; the WAD is
// built in memory, by the tests' byte-by-byte builder.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/png_encoder.h"
#include "image/read_file.h"
#include "quake/game_picture.h"
#include "quake/pak_file.h"
#include "quake/palette_lump.h"
#include "quake/wad2_reader.h"
#include "tests/quake/game_file_builder.h"

namespace {

constexpr std::size_t kPakMembers = 400;
constexpr std::size_t kMemberSize = 256 * 1024;  // 400 of them: 100 MiB
constexpr std::size_t kTextures = 500;
constexpr uint32_t kTextureSide = 64;

// Bytes that look like game data to no compressor.
std::vector<uint8_t> Noise(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state);
  }
  return bytes;
}

// The 100 MB archive, on the disk for the benchmarks' run.
struct ScratchPak {
  std::string path;
  ScratchPak() {
    char name[] = "/tmp/huesmith-bench-XXXXXX";
    const int handle = mkstemp(name);
    if (handle < 0) std::abort();
    close(handle);
    path = name;
    std::vector<BuiltMember> members;
    for (std::size_t i = 0; i < kPakMembers; ++i) {
      members.push_back({"textures/wall" + std::to_string(i) + ".wad", Noise(kMemberSize, static_cast<uint32_t>(i))});
    }
    const std::vector<uint8_t> archive = BuildPak(members);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  }
  ~ScratchPak() { std::remove(path.c_str()); }
};

const ScratchPak& Pak() {
  static const ScratchPak pak;
  return pak;
}

// The bytes this process has read through read() and pread() so far (rchar).
uint64_t BytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

void BM_PakListDirectory(benchmark::State& state) {
  const std::string& path = Pak().path;
  uint64_t listed = 0;
  const uint64_t before = BytesReadByProcess();
  for (auto _ : state) {
    const PakListing listing = ReadPakListing(path);
    if (!listing.directory.read || listing.directory.members.size() != kPakMembers) {
      state.SkipWithError("the archive did not list");
      return;
    }
    listed = listing.bytesRead;
    benchmark::DoNotOptimize(listing.directory.members.data());
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["archive_bytes"] = static_cast<double>(kPakMembers * (kMemberSize + 64) + 12);
  state.counters["bytes_listed"] = static_cast<double>(listed);
  state.counters["bytes_read_by_process"] = static_cast<double>(BytesReadByProcess() - before) / iterations;
}
BENCHMARK(BM_PakListDirectory)->Unit(benchmark::kMicrosecond);

// The fair baseline: what a reader that takes the archive whole reads.
void BM_PakReadWhole(benchmark::State& state) {
  const std::string& path = Pak().path;
  std::vector<uint8_t> bytes;
  const uint64_t before = BytesReadByProcess();
  for (auto _ : state) {
    if (!ReadWholeFile(path, bytes).empty()) {
      state.SkipWithError("the archive could not be read");
      return;
    }
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes_read_by_process"] =
      static_cast<double>(BytesReadByProcess() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PakReadWhole)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& TextureWad() {
  static const std::vector<uint8_t> wad = [] {
    std::vector<BuiltLump> lumps;
    for (std::size_t i = 0; i < kTextures; ++i) {
      const std::string name = "wall" + std::to_string(i);
      std::vector<uint8_t> mip = BuildMipTexture(name, kTextureSide, kTextureSide, 0);
      const std::vector<uint8_t> pixels = Noise(mip.size() - 40, static_cast<uint32_t>(i));
      std::copy(pixels.begin(), pixels.end(), mip.begin() + 40);
      lumps.push_back({name, 0x44, mip});
    }
    return BuildWad(lumps);
  }();
  return wad;
}

std::vector<std::array<uint8_t, 3>> GamePaletteEntries() {
  const RgbPalette palette = GameRgbPalette();
  return {palette.begin(), palette.end()};
}

// Every texture of the WAD as an indexed PNG in memory: directory, mip
// texture, the picture in the game palette, the encoding.
void BM_WadExtractTextures(benchmark::State& state) {
  const std::vector<uint8_t>& wad = TextureWad();
  const RgbPalette palette = GameRgbPalette();
  const std::vector<std::array<uint8_t, 3>> entries = GamePaletteEntries();
  std::vector<uint8_t> png;
  for (auto _ : state) {
    const std::vector<GamePicture> pictures = ListWadPictures(ReadWad2(wad));
    for (const GamePicture& picture : pictures) {
      const DecodeResult decoded = DecodeGamePicture(picture, palette);
      EncodeIndexedPng(decoded.image.width, decoded.image.height, decoded.image.indices, entries, png);
      benchmark::DoNotOptimize(png.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTextures));
}
BENCHMARK(BM_WadExtractTextures)->Unit(benchmark::kMillisecond);

// The floor: the same 500 pictures, already in memory as indices, encoded.
void BM_WadEncodeFloor(benchmark::State& state) {
  const std::vector<GamePicture> pictures = ListWadPictures(ReadWad2(TextureWad()));
  const std::vector<std::array<uint8_t, 3>> entries = GamePaletteEntries();
  std::vector<uint8_t> png;
  for (auto _ : state) {
    for (const GamePicture& picture : pictures) {
      EncodeIndexedPng(picture.width, picture.height, picture.levels[0], entries, png);
      benchmark::DoNotOptimize(png.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTextures));
}
BENCHMARK(BM_WadEncodeFloor)->Unit(benchmark::kMillisecond);

}  // namespace
