// huesmith-convert with a palette of its own, run as a user runs it: every
// option on a grey ramp (whose nearest colours have a closed form), a
// palette holding every colour twice with --keep-exact, the files carrying
// the palette (the PNG's read back by ImageMagick), the colour map pinned by
// checksums worked out apart from this code, the light panels drawn through
// a colour map read from a file, and the refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "convert/preview_sheet.h"
#include "image/decode_image.h"
#include "tests/convert/convert_support.h"
#include "tests/core/colour_test_support.h"
#include "tests/image/image_builder.h"
#include "tests/quake/wad_reader.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// Colour g is the grey g & mask: 0xFF a ramp of every grey, 0xFE every even grey twice.
std::vector<Rgb> Greys(int mask) {
  std::vector<Rgb> colours(256);
  for (int g = 0; g < 256; ++g) colours[static_cast<std::size_t>(g)].fill(static_cast<uint8_t>(g & mask));
  return colours;
}

std::vector<uint8_t> LumpOf(const std::vector<Rgb>& colours) {
  std::vector<uint8_t> bytes;
  for (const Rgb& colour : colours) bytes.insert(bytes.end(), colour.begin(), colour.end());
  return bytes;
}

// The ramp as GIMP writes a palette, by hand.
std::string GimpRamp() {
  std::string text = "GIMP Palette\nName: ramp\nColumns: 16\n#\n";
  for (int g = 0; g < 256; ++g) text += std::to_string(g) + " " + std::to_string(g) + " " + std::to_string(g) + "\tgrey\n";
  return text;
}

// 32 x 32 pixels, pixel p the grey p mod 256: every grey four times.
Image GreyPicture() {
  return MakePicture(32, 32, [](uint32_t x, uint32_t y) { return 0xFF000000 | ((32 * y + x) % 256) * 0x010101u; });
}
int GreyOf(std::size_t pixel) { return static_cast<int>(pixel % 256); }

struct Output {
  bool read = false;
  std::vector<std::array<uint8_t, 4>> palette;
  std::vector<uint8_t> indices;
  std::vector<uint8_t> rgba;
};

Output ReadOutput(const std::string& path) {
  DecodeResult decoded = DecodeImage(ReadFileBytes(path));
  EXPECT_TRUE(decoded.decoded) << path << ": " << decoded.problem;
  return {decoded.decoded, std::move(decoded.image.palette), std::move(decoded.image.indices),
          std::move(decoded.image.rgba)};
}

bool HasColours(const Output& output, const std::vector<Rgb>& colours) {
  if (output.palette.size() != colours.size()) return false;
  for (std::size_t g = 0; g < colours.size(); ++g) {
    if (!std::equal(colours[g].begin(), colours[g].end(), output.palette[g].begin())) return false;
  }
  return true;
}

// The palette of a PNG as ImageMagick's identify lists it: the lines
// "    N: (R,G,B) ..." under "Colormap:".
std::vector<Rgb> MagickColormap(const std::string& path) {
  std::FILE* pipe = popen(("identify -verbose '" + path + "'").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "identify could not be started";
    return {};
  }
  std::string text;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, got);
  EXPECT_EQ(pclose(pipe), 0) << path;
  std::istringstream lines(text);
  std::string line;
  bool inColormap = false;
  std::vector<Rgb> colours;
  while (std::getline(lines, line)) {
    if (line == "  Colormap:") {
      inColormap = true;
      continue;
    }
    unsigned n = 0, r = 0, g = 0, b = 0;
    if (!inColormap || std::sscanf(line.c_str(), "    %u: (%u,%u,%u)", &n, &r, &g, &b) != 4) {
      inColormap = false;
      continue;
    }
    EXPECT_EQ(n, colours.size());
    colours.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
  }
  return colours;
}

std::string Md5(const std::string& path) {
  std::FILE* pipe = popen(("md5sum '" + path + "'").c_str(), "r");
  char sum[33] = {};
  EXPECT_EQ(std::fread(sum, 1, 32, pipe), 32u);
  pclose(pipe);
  return sum;
}

TEST(ConvertPalette, EveryOptionWorksOnAGreyRamp) {
  TempFolder folder;
  const std::string gimp = GimpRamp();
  WriteFileBytes(folder.Join("ramp.gpl"), std::vector<uint8_t>(gimp.begin(), gimp.end()));
  // Without alpha, so that a key colour counts.
  BmpOptions truecolour;
  truecolour.bits = 24;
  WriteFileBytes(folder.Join("greys.bmp"), MakeBmpFile(GreyPicture(), truecolour));
  WriteFileBytes(folder.Join("white.png"), MakePngFile(MakePicture(32, 32, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; })));
  // Each case: the words, the index each grey v becomes (-1: see-through),
  // the palette's first fullbright colour, and what else the report says.
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::function<int(int)> becomes;
    int firstFullbright;
    const char* reported = "";
  };
  const auto itself = [](int v) { return v; };
  const Case kCases[] = {
      {"every row", {"--preset", "all"}, itself, 224, "error 0.000  fullbright 128"},
      {"the texture rows 0-13", {}, [](int v) { return std::min(v, 223); }, 224},
      {"rows 2 and 3", {"--rows", "2-3"}, [](int v) { return std::clamp(v, 32, 63); }, 224},
      {"squared distance", {"--metric", "rgb", "--preset", "all"}, itself, 224},
      {"OKLab", {"--metric", "perceptual", "--preset", "all"}, itself, 224},
      {"kept exact colours", {"--keep-exact"}, [](int v) { return std::min(v, 223); }, 224},
      {"error diffusion", {"--dither", "floyd-steinberg", "--preset", "all"}, itself, 224},
      {"the brightness chosen", {"--auto-brightness", "--preset", "all"}, itself, 224, "brightness 0 (auto)  error 0.000"},
      {"glowing everywhere", {"--glow", "white.png"}, itself, 224},
      // 16 fullbrights: the glow may use 240 to 255 only; between, the nearer end.
      {"glowing, 16 fullbrights", {"--glow", "white.png", "--fullbrights", "16"},
       [](int v) { return v <= 223 || v >= 240 ? v : v - 223 < 240 - v ? 223 : 240; }, 240, "fullbrights 16"},
      // Black is the key; no other pixel becomes 255, so the white is 254.
      {"a key colour", {"--key-colour", "000000", "--preset", "all"},
       [](int v) { return v == 0 ? -1 : std::min(v, 254); }, 224},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> words = {"--palette", "ramp.gpl", "--format", "png", "--same-name", "--force", "-o", "out"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    words.push_back("greys.bmp");
    const RunResult run = RunConvert(folder.path, words);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.errors;
    const Output output = ReadOutput(folder.Join("out/greys.png"));
    ASSERT_TRUE(output.read) << c.what;
    EXPECT_TRUE(HasColours(output, Greys(0xFF))) << c.what;
    int wrong = 0, fullbright = 0;
    for (std::size_t p = 0; p < output.indices.size(); ++p) {
      const int wanted = c.becomes(GreyOf(p));
      wrong += output.indices[p] != (wanted < 0 ? 255 : wanted) ? 1 : 0;
      fullbright += wanted >= c.firstFullbright ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << c.what;
    EXPECT_NE(run.output.find("palette ramp.gpl  "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("  fullbright " + std::to_string(fullbright) + "  "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.reported), std::string::npos) << run.output;
  }
  // The PNG's palette as another program reads it.
  EXPECT_EQ(MagickColormap(folder.Join("out/greys.png")), Greys(0xFF));

  // The ordered pattern moves greys to their neighbours, within the rows,
  // the picture as bright as it was.
  ASSERT_EQ(RunConvert(folder.path, {"--palette", "ramp.gpl", "--dither", "ordered", "-o", "ordered", "greys.bmp"}).status, 0);
  const Output ordered = ReadOutput(folder.Join("ordered/GREYS_0.BMP"));
  ASSERT_TRUE(ordered.read);
  EXPECT_TRUE(HasColours(ordered, Greys(0xFF)));
  long moved = 0;
  for (std::size_t p = 0; p < ordered.indices.size(); ++p) {
    EXPECT_LT(ordered.indices[p], 224);
    moved += ordered.indices[p] - std::min(GreyOf(p), 223);
  }
  EXPECT_LE(std::abs(moved), static_cast<long>(ordered.indices.size()));
}

TEST(ConvertPalette, TheMipLevelsAndTheSheetsOfARampAreItsGreys) {
  TempFolder folder;
  WriteFileBytes(folder.Join("ramp.lmp"), LumpOf(Greys(0xFF)));
  // 64 x 64 in blocks of 8 x 8 of one grey each: every level's pixel is its block's grey.
  const auto blockGrey = [](uint32_t x, uint32_t y) { return (y / 8 * 8 + x / 8) * 4; };
  mkdir(folder.Join("art").c_str(), 0777);
  WriteFileBytes(folder.Join("art/blocks.png"),
                 MakePngFile(MakePicture(64, 64, [&](uint32_t x, uint32_t y) { return 0xFF000000 | blockGrey(x, y) * 0x010101u; })));
  const RunResult wad = RunConvert(folder.path, {"--palette", "ramp.lmp", "--preset", "all", "--format", "wad", "-o",
                                                 "blocks.wad", "--preview", "sheets", "art"});
  ASSERT_EQ(wad.status, 0) << wad.errors;
  const std::vector<ReadLump> lumps = ReadWad(ReadFileBytes(folder.Join("blocks.wad")));
  ASSERT_EQ(lumps.size(), 1u);  // the texture, and no palette lump
  const ReadMip mip = ReadMipTexture(lumps[0].data);
  for (int k = 0; k < 4; ++k) {
    const uint32_t side = 64 >> k;
    ASSERT_EQ(mip.levels[k].size(), std::size_t{side} * side);
    int wrong = 0;
    for (uint32_t y = 0; y < side; ++y) {
      for (uint32_t x = 0; x < side; ++x) wrong += mip.levels[k][y * side + x] != blockGrey(x << k, y << k) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "level " << k;
  }

  // The sheet: the conversion in the ramp's greys, the leaks in the
  // fullbright greys 224 and up, the light panels through the ramp's colour
  // map, in closed form: v * (63 - l) + 16 >> 5 below the fullbrights.
  const Output sheet = ReadOutput(folder.Join("sheets/BLOCKS_0.PNG"));
  ASSERT_TRUE(sheet.read);
  const SheetLayout layout = LayoutSheet(64, 64);
  const auto sheetGrey = [&](int panel, uint32_t x, uint32_t y) {
    const uint8_t* at = &sheet.rgba[4 * ((std::size_t{layout.panels[panel].y} + y) * layout.width + layout.panels[panel].x + x)];
    return at[0] == at[1] && at[1] == at[2] ? at[0] : -1;
  };
  int wrong = 0;
  for (uint32_t y = 0; y < layout.panelHeight; ++y) {
    for (uint32_t x = 0; x < layout.panelWidth; ++x) {
      const SheetPoint spot = PictureSpot(layout, x, y);
      const int v = static_cast<int>(blockGrey(spot.x, spot.y));
      wrong += sheetGrey(kConvertedPanel, x, y) != v ? 1 : 0;
      for (int shown = 0; shown < 4; ++shown) {
        const int level = 31 + 8 * shown;
        const int lit = v >= 224 ? v : std::min(255, (v * (63 - level) + 16) >> 5);
        wrong += sheetGrey(kLightFullPanel + shown, x, y) != lit ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // 8 of the 64 greys are fullbright (224 to 252), 8 in the shirt and pants rows.
  EXPECT_NE(wad.output.find("fullbright 512  shirt/pants 512  mips fullbright 128/32/8  mips shirt/pants 128/32/8"),
            std::string::npos) << wad.output;
}

TEST(ConvertPalette, KeepExactGivesAPictureOfThePalettesOwnColoursBack) {
  TempFolder folder;
  const std::vector<Rgb> twins = Greys(0xFE);
  WriteFileBytes(folder.Join("twins.lmp"), LumpOf(twins));
  // An 8-bit BMP in the palette using every index, the twins' odd ones too.
  std::vector<Rgb> stored(256);
  for (std::size_t g = 0; g < 256; ++g) stored[g] = {twins[g][2], twins[g][1], twins[g][0]};
  std::vector<uint8_t> indices(48 * 16);
  for (std::size_t p = 0; p < indices.size(); ++p) indices[p] = static_cast<uint8_t>((p * 7) % 256);
  const std::vector<uint8_t> bmp = MakeBmp(48, 16, stored, indices);
  WriteFileBytes(folder.Join("tile.bmp"), bmp);
  ASSERT_EQ(RunConvert(folder.path, {"--palette", "twins.lmp", "--keep-exact", "--preset", "all", "--same-name", "-o",
                                     "kept", "tile.bmp"}).status, 0);
  EXPECT_EQ(ReadFileBytes(folder.Join("kept/tile.bmp")), bmp);
  // Matched instead, an odd index goes to its even twin; the colours stay.
  ASSERT_EQ(RunConvert(folder.path, {"--palette", "twins.lmp", "--preset", "all", "--same-name", "-o", "matched",
                                     "tile.bmp"}).status, 0);
  const Output matched = ReadOutput(folder.Join("matched/tile.bmp"));
  ASSERT_TRUE(matched.read);
  ASSERT_EQ(matched.indices.size(), indices.size());
  for (std::size_t p = 0; p < indices.size(); ++p) EXPECT_EQ(matched.indices[p], indices[p] & 0xFE) << p;
  // Its colours alone, as a PNG: the same colours come back, each under the
  // lower twin.
  Image colours = MakePicture(48, 16, [&](uint32_t x, uint32_t y) { return 0xFF000000 | (indices[y * 48 + x] & 0xFE) * 0x010101u; });
  WriteFileBytes(folder.Join("tile.png"), MakePngFile(colours));
  for (const char* metric : {"sum", "rgb", "perceptual"}) {
    ASSERT_EQ(RunConvert(folder.path, {"--palette", "twins.lmp", "--keep-exact", "--metric", metric, "--preset", "all",
                                       "--format", "png", "--same-name", "--force", "-o", "png", "tile.png"}).status, 0);
    const Output png = ReadOutput(folder.Join("png/tile.png"));
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.rgba, colours.rgba) << metric;
    EXPECT_EQ(png.indices, matched.indices) << metric;
  }
}

TEST(ConvertPalette, TheColourMapIsTheRulesAndThePaletteIsWrittenAsAskedFor) {
  TempFolder folder;
  ASSERT_EQ(RunConvert(folder.path, {"-q", "--format", "colormap", "-o", "gfx/colormap.lmp"}).status, 0);
  const std::vector<uint8_t> colourMap = ReadFileBytes(folder.Join("gfx/colormap.lmp"));
  ASSERT_EQ(colourMap.size(), 16384u);
  // The md5 of the game palette's table worked out by a script of its own
  // from the rule's words and the game's palette.lmp; with the byte 32 the
  // game's own file ends in, the md5 the research notes give for that rule.
  EXPECT_EQ(Md5(folder.Join("gfx/colormap.lmp")), "0fc05c1a5d8f8acebde1445a8ca65c9a");
  std::vector<uint8_t> withCount = colourMap;
  withCount.push_back(32);
  WriteFileBytes(folder.Join("colormap-16385.lmp"), withCount);
  EXPECT_EQ(Md5(folder.Join("colormap-16385.lmp")), "4a59d6cd88f3478194a5c023a05051f1");
  // An existing file is kept unless --force.
  const RunResult again = RunConvert(folder.path, {"--format", "colormap", "--fullbrights", "0", "-o", "gfx/colormap.lmp"});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.errors, "huesmith-convert: gfx/colormap.lmp exists (--force replaces it)\n");
  EXPECT_EQ(ReadFileBytes(folder.Join("gfx/colormap.lmp")), colourMap);

  // The ramp's, from a picture's colour table, with 16 fullbrights: closed form.
  const std::vector<Rgb> ramp = Greys(0xFF);
  std::vector<Rgb> stored(256);
  for (std::size_t g = 0; g < 256; ++g) stored[g] = ramp[g];
  WriteFileBytes(folder.Join("ramp.bmp"), MakeBmp(16, 16, stored, std::vector<uint8_t>(256, 7)));
  const RunResult made = RunConvert(folder.path, {"--palette", "ramp.bmp", "--fullbrights", "16", "--format", "colormap",
                                                  "--force", "-o", "gfx/colormap.lmp"});
  ASSERT_EQ(made.status, 0) << made.errors;
  EXPECT_EQ(made.output, "-> gfx/colormap.lmp  colour map of ramp.bmp  fullbrights 16\n");
  const std::vector<uint8_t> rampMap = ReadFileBytes(folder.Join("gfx/colormap.lmp"));
  ASSERT_EQ(rampMap.size(), 16384u);
  int wrong = 0;
  for (int level = 0; level < 64; ++level) {
    for (int c = 0; c < 256; ++c) {
      const int drawn = c >= 240 ? c : std::min(255, (c * (63 - level) + 16) >> 5);
      wrong += rampMap[static_cast<std::size_t>(256 * level + c)] != drawn ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0);

  // The palette in use written in each kind: the lump is its colours; each
  // read back as --palette gives the very file the ramp itself gives.
  for (const char* name : {"ramp.lmp", "ramp.gpl", "ramp.pal", "ramp.act"}) {
    const RunResult written = RunConvert(folder.path, {"--palette", "ramp.bmp", "--format", "palette", "-o", name});
    ASSERT_EQ(written.status, 0) << written.errors;
    EXPECT_EQ(written.output, std::string("-> ") + name + "  palette of ramp.bmp\n");
  }
  EXPECT_EQ(ReadFileBytes(folder.Join("ramp.lmp")), LumpOf(ramp));
  EXPECT_EQ(ReadFileBytes(folder.Join("ramp.act")), LumpOf(ramp));
  WriteFileBytes(folder.Join("greys.png"), MakePngFile(GreyPicture()));
  for (const char* palette : {"ramp.bmp", "ramp.lmp", "ramp.gpl", "ramp.pal", "ramp.act"}) {
    ASSERT_EQ(RunConvert(folder.path, {"--palette", palette, "--same-name", "--force", "-o", "out", "greys.png"}).status, 0);
    const Output output = ReadOutput(folder.Join("out/greys.bmp"));
    EXPECT_TRUE(HasColours(output, ramp)) << palette;
  }
  // The game palette written out and read back changes nothing: the same file.
  ASSERT_EQ(RunConvert(folder.path, {"--format", "palette", "-o", "game.lmp"}).status, 0);
  ASSERT_EQ(RunConvert(folder.path, {"--same-name", "-o", "plain", "greys.png"}).status, 0);
  ASSERT_EQ(RunConvert(folder.path, {"--palette", "game.lmp", "--same-name", "-o", "game", "greys.png"}).status, 0);
  EXPECT_EQ(ReadFileBytes(folder.Join("game/greys.bmp")), ReadFileBytes(folder.Join("plain/greys.bmp")));
}

TEST(ConvertPalette, TheLightPanelsAreTheColourMapReadApplied) {
  TempFolder folder;
  WriteFileBytes(folder.Join("ramp.lmp"), LumpOf(Greys(0xFF)));
  WriteFileBytes(folder.Join("greys.png"), MakePngFile(GreyPicture()));
  // A colour map of our own, at the game file's 16,385 bytes: level l draws
  // colour c as c + l.
  std::vector<uint8_t> colourMap(16385, 32);
  for (std::size_t i = 0; i < 16384; ++i) colourMap[i] = static_cast<uint8_t>(i % 256 + i / 256);
  WriteFileBytes(folder.Join("odd.lmp"), colourMap);
  const RunResult run = RunConvert(folder.path, {"--palette", "ramp.lmp", "--colormap", "odd.lmp", "--preset", "all",
                                                 "-o", "out", "--preview", "sheets", "greys.png"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const Output sheet = ReadOutput(folder.Join("sheets/GREYS_0.PNG"));
  ASSERT_TRUE(sheet.read);
  const SheetLayout layout = LayoutSheet(32, 32);
  int wrong = 0;
  for (int shown = 0; shown < 4; ++shown) {
    const int level = 31 + 8 * shown;
    const SheetPoint corner = layout.panels[kLightFullPanel + shown];
    for (uint32_t y = 0; y < layout.panelHeight; ++y) {
      for (uint32_t x = 0; x < layout.panelWidth; ++x) {
        const SheetPoint spot = PictureSpot(layout, x, y);
        const auto drawn = static_cast<uint8_t>(GreyOf(std::size_t{spot.y} * 32 + spot.x) + level);
        const uint8_t* at = &sheet.rgba[4 * ((std::size_t{corner.y} + y) * layout.width + corner.x + x)];
        wrong += at[0] != drawn || at[1] != drawn || at[2] != drawn ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(wrong, 0);

  // A colour map of another size stops the run before anything is made.
  colourMap.resize(16383);
  WriteFileBytes(folder.Join("short.lmp"), colourMap);
  const RunResult refused = RunConvert(folder.path, {"--colormap", "short.lmp", "-o", "none", "--preview", "none", "greys.png"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.errors, "huesmith-convert: colour map short.lmp: a colour map is 16384 bytes (16385 with the "
                            "game's own file's last byte), not 16383\n");
  EXPECT_FALSE(FileExists(folder.Join("none")));
}

TEST(ConvertPalette, APaletteThatCannotBeHadStopsTheRunBeforeAnything) {
  TempFolder folder;
  WriteFileBytes(folder.Join("greys.png"), MakePngFile(GreyPicture()));
  WriteFileBytes(folder.Join("short.gpl"), std::vector<uint8_t>{'G', 'I', 'M', 'P', ' ', 'P', 'a', 'l', 'e', 't', 't', 'e', '\n'});
  struct Case { const char* palette; std::vector<std::string> words; const char* problem; };
  const Case kCases[] = {
      {"missing.lmp", {"-o", "out", "greys.png"}, "No such file or directory"},
      {"greys.png", {"-o", "out", "greys.png"}, "picture has no colour table to take a palette from"},
      {"short.gpl", {"--format", "colormap", "-o", "out/colormap.lmp"}, "GIMP palette holds 0 colours, not 256"},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> words = {"--palette", c.palette};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const RunResult run = RunConvert(folder.path, words);
    EXPECT_EQ(run.status, 2) << c.palette;
    EXPECT_EQ(run.errors, std::string("huesmith-convert: palette ") + c.palette + ": " + c.problem + "\n");
    EXPECT_FALSE(FileExists(folder.Join("out"))) << c.palette;
  }
}

}  // namespace
