// The pure core on its own: this program links nothing but the core library
// (no emulated PC, no display). It converts a picture in memory the way the
// editor does for a set of keys, and checks the bytes against the file that
// the whole headless program saves for the same keys.
//
//   huesmith-core-only PATH-OF-HUESMITH-HEADLESS
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bmp_decode.h"
#include "core/colour_match.h"
#include "core/game_palette.h"
#include "core/saved_file.h"

namespace {

namespace fs = std::filesystem;

// The keys: the output folder OUT, then F6 (the skin preset), brightness up
// twice (+10) and a save, and ESC.
constexpr const char* kKeys = "OUT\n{F6}{UP}{UP}S{ESC}";

// A 37x23 picture (rows padded) over a palette of its own.
std::vector<uint8_t> MakePictureFile() {
  Picture picture{};
  picture.width = 37;
  picture.height = 23;
  for (int i = 0; i < 256; ++i) {
    picture.palette[static_cast<std::size_t>(i)] = {static_cast<int16_t>((i * 7) % 256),
                                                    static_cast<int16_t>((i * 13 + 40) % 256),
                                                    static_cast<int16_t>(255 - i)};
  }
  picture.pixels.assign((picture.width + 1) * (picture.height + 1), 0);
  for (uint32_t y = 1; y <= picture.height; ++y) {
    for (uint32_t x = 1; x <= picture.width; ++x) {
      picture.pixels[y * (picture.width + 1) + x] = static_cast<uint8_t>(x * 5 + y * 11);
    }
  }
  PaletteMap identity;
  for (int i = 0; i < 256; ++i) identity[static_cast<std::size_t>(i)] = static_cast<int16_t>(i);
  return BmpFileBytes(picture, picture.palette, identity);
}

ColourFlags AllowedRows(const RowFlags& rows) {
  ColourFlags allowed{};
  for (int g = 0; g < 256; ++g) allowed[static_cast<std::size_t>(g)] = rows[static_cast<std::size_t>(g / 16)];
  return allowed;
}

// The file the editor saves after the keys: the start-up selection (F5's
// rows), then F6, then brightness 5 and 10, each a run of the engine on the
// map the one before left.
std::vector<uint8_t> ConvertInMemory(const std::vector<uint8_t>& file, EnginePath path) {
  const BmpDecoding decoding = DecodeEditorBmp(file, false);
  if (decoding.refusal != BmpRefusal::None) return {};
  const Palette& palette = decoding.picture.palette;
  const RowFlags& textures = kPresetRows[2];
  const RowFlags& skins = kPresetRows[3];
  PaletteMap map{};
  map = MapPalette(palette, textures, AllowedRows(textures), 0, false, map, path);
  map = MapPalette(palette, skins, AllowedRows(skins), 0, false, map, path);
  map = MapPalette(palette, skins, AllowedRows(skins), 5, false, map, path);
  map = MapPalette(palette, skins, AllowedRows(skins), 10, false, map, path);
  return SavedFileBytes(decoding.picture, map);
}

// Runs the headless program in folder with the keys on standard input; its exit status.
int RunHeadless(const std::string& program, const fs::path& folder) {
  const fs::path keys = folder / "keys";
  std::ofstream(keys) << kKeys;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (chdir(folder.c_str()) != 0 || std::freopen("keys", "r", stdin) == nullptr ||
        std::freopen("/dev/null", "w", stdout) == nullptr) {
      _exit(127);
    }
    execl(program.c_str(), program.c_str(), "PIC.BMP", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: huesmith-core-only PATH-OF-HUESMITH-HEADLESS\n", stderr);
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "huesmith-core-only-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 2;
  const fs::path folder = pattern;
  const std::vector<uint8_t> picture = MakePictureFile();
  std::ofstream(folder / "PIC.BMP", std::ios::binary)
      .write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));

  int failed = 0;
  const int status = RunHeadless(argv[1], folder);
  const std::vector<uint8_t> saved = ReadBytes(folder / "OUT" / "PIC_0.BMP");
  if (status != 0 || saved.empty()) {
    std::fprintf(stderr, "the headless program ended with %d and saved %zu bytes\n", status, saved.size());
    ++failed;
  }
  for (const EnginePath path : {EnginePath::Plain, EnginePath::Avx2, EnginePath::Automatic}) {
    if (ConvertInMemory(picture, path) != saved) {
      std::fprintf(stderr, "the conversion in memory (path %d) differs from the saved file\n", static_cast<int>(path));
      ++failed;
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  std::printf("%d passed, %d failed\n", failed == 0 ? 1 : 0, failed == 0 ? 0 : 1);
  return failed == 0 ? 0 : 1;
}
