// Writes the seeds of the game file fuzz targets into the folder given, one
// folder a target (wad, bsp, pak, mdl, lmp, pcx, palette): files built byte
// by byte by the tests' builders, whole and cut short.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/image/gif_webp_pcx_builder.h"
#include "tests/image/image_builder.h"
#include "tests/quake/game_file_builder.h"

namespace {

// Assembles sample files in memory and writes them below this folder, which main sets from its
// argument before the first Save. A few lumps, textures and skins pass through several builders,
// so changing one alters the seeds of more than one target: the lumps serve both wad and palette,
// and a map and the model are also packed into the pak archive. The cut samples are whole files
// passed through Prefix.
std::filesystem::path seeds;

void Save(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(seeds / target);
  std::ofstream out(seeds / target / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, std::size_t length) {
  // The smaller length wins, so a file already shorter than the cut stays whole instead of being
  // padded with zeros.
  bytes.resize(std::min(length, bytes.size()));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  seeds = argv[1];
  const std::vector<BuiltLump> lumps = {
      {"brick_wall", 0x44, BuildMipTexture("brick_wall", 32, 16, 1)},
      {"conback", 0x42, BuildPictureLump(5, 3, PatternPixels(5, 3, 2))},
      {"conchars", 0x44, PatternPixels(128, 128, 3)},
      {"palette", 0x40, std::vector<uint8_t>(768, 9)},
      {"sky1", 0x44, BuildMipTexture("sky1", 16, 16, 0, true)},
  };
  Save("wad", "plain", BuildWad(lumps));
  Save("wad", "odd-layout", BuildWad(lumps, {.bytesAfterNames = true, .gap = 3, .directoryFirst = true}));
  // The palette lump alone has 768 bytes, so a cut at 600 is sure to lose contents.
  Save("wad", "cut", Prefix(BuildWad(lumps), 600));

  // The names all differ, which matters because the map target puts back only textures whose name
  // no other slot has.
  const std::vector<BuiltBspTexture> textures = {{BuiltBspTexture::Embedded, "city4_2", 32, 16, 1},
                                                 {BuiltBspTexture::Missing, "", 0, 0, 0},
                                                 {BuiltBspTexture::External, "wizmet1_1", 16, 16, 0},
                                                 {BuiltBspTexture::Embedded, "*lava1", 16, 16, 2}};
  Save("bsp", "29", BuildBsp("29", textures));
  Save("bsp", "bsp2", BuildBsp("BSP2", textures));
  Save("bsp", "2psb", BuildBsp("2PSB", {textures[0]}));
  Save("bsp", "cut", Prefix(BuildBsp("29", textures), 300));

  const std::vector<uint8_t> skin = PatternPixels(12, 8, 1);
  const std::vector<uint8_t> model = BuildMdl(12, 8, {{{skin}, false}, {{skin, PatternPixels(12, 8, 2)}, true}});
  Save("mdl", "skins", model);
  Save("mdl", "cut", Prefix(model, 200));
  Save("pak", "archive", BuildPak({{"maps/e1m1.bsp", BuildBsp("29", {textures[0]})}, {"progs/player.mdl", model},
                                   {"gfx/conback.lmp", BuildPictureLump(4, 2, PatternPixels(4, 2, 0))}}));
  Save("pak", "empty", BuildPak({}));
  Save("lmp", "picture", BuildPictureLump(7, 5, PatternPixels(7, 5, 1)));
  // The lmp target passes its input to the palette reader too, so a bare 768-byte palette belongs
  // here beside the picture.
  Save("lmp", "palette", std::vector<uint8_t>(768, 3));

  const Image indexed = MakeIndexedPattern(21, 7, 200);
  Save("pcx", "8bit", MakePcxFile(indexed, {}));
  Save("pcx", "24bit", MakePcxFile(MakePattern(9, 5, false), {.planes = 3}));
  Save("pcx", "32bit", MakePcxFile(MakePattern(9, 5, true), {.planes = 4}));
  // Four planes of one bit make 16 colours, and 13 pixels fill one byte and five bits of a second
  // in each plane.
  Save("pcx", "4bit-planar", MakePcxFile(MakeIndexedPattern(13, 4, 16), {.bitsPerPixel = 1, .planes = 4}));
  Save("pcx", "2bit", MakePcxFile(MakeIndexedPattern(13, 4, 4), {.bitsPerPixel = 2}));
  Save("pcx", "cut", Prefix(MakePcxFile(indexed, {}), 200));

  // Palettes in each kind of file, written here as their tools lay them out.
  std::string jasc = "JASC-PAL\r\n0100\r\n256\r\n", gimp = "GIMP Palette\nName: seed\nColumns: 16\n#\n";
  std::vector<uint8_t> act;
  for (int g = 0; g < 256; ++g) {
    // Colour 200 becomes "200 55 100" in the text files and the same three values as bytes in act.
    const std::string line = std::to_string(g) + " " + std::to_string(255 - g) + " " + std::to_string(g / 2);
    jasc += line + "\r\n";
    gimp += line + "\tIndex " + std::to_string(g) + "\n";
    act.insert(act.end(), {static_cast<uint8_t>(g), static_cast<uint8_t>(255 - g), static_cast<uint8_t>(g / 2)});
  }
  // Saved before the next line adds four bytes: this seed has 256 x 3 = 768 bytes, the act one
  // 772.
  Save("palette", "palette.lmp", act);
  act.insert(act.end(), {1, 0, 0xFF, 0xFF});
  Save("palette", "act", act);
  Save("palette", "jasc", std::vector<uint8_t>(jasc.begin(), jasc.end()));
  Save("palette", "gimp", std::vector<uint8_t>(gimp.begin(), gimp.end()));
  // The heading takes 38 bytes and colours 0 to 20 run to byte 397, so the cut falls inside the
  // line of colour 21, just after "21 ".
  Save("palette", "gimp-cut", Prefix(std::vector<uint8_t>(gimp.begin(), gimp.end()), 400));
  Save("palette", "wad", BuildWad(lumps));
  Save("palette", "pcx", MakePcxFile(MakeIndexedPattern(16, 16, 256), {}));
  Save("palette", "colormap", std::vector<uint8_t>(16385, 7));
  return 0;
}
