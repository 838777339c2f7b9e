// The preview sheets: for each sample, the panels where the grid puts them
// under their captions, each showing what it says (the picture, its game
// colours, the leaks marked exactly where they are, the game's light as the
// light table maps the converted colours); the sheet's width for any size;
// see-through pixels; the error's heat map; and --preview run as a user runs
// it, never overwriting a sheet, with the colour options and for a WAD file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/preview_sheet.h"
#include "core/font_8x8.h"
#include "core/game_palette.h"
#include "core/light_table.h"
#include "image/decode_image.h"
#include "tests/convert/convert_support.h"
#include "tests/image/image_builder.h"
#include "tests/core/colour_test_support.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

const char* const kSamples[] = {"BRICKS.BMP", "SKIN.BMP", "TILE.BMP"};

Rgb SheetPixel(const PreviewSheet& sheet, uint32_t x, uint32_t y) {
  const uint8_t* pixel = &sheet.rgb[(std::size_t{y} * sheet.layout.width + x) * 3];
  return {pixel[0], pixel[1], pixel[2]};
}

Rgb GameColourOf(int g) {
  const uint32_t rgb = GameRgb(g);
  return {RedOf(rgb), GreenOf(rgb), BlueOf(rgb)};
}

// The game palette's colour map, made once.
const LightTable& GameLight() {
  static const LightTable table = MakeLightTable(kGameTargetPalette);
  return table;
}

Image ReadSample(const std::string& name) {
  DecodeResult decoded = DecodeImage(ReadFileBytes(std::string(HUESMITH_SAMPLE_DIR) + "/" + name));
  EXPECT_TRUE(decoded.decoded) << name << ": " << decoded.problem;
  return std::move(decoded.image);
}

// Every row allowed, so that the samples' skin has pixels in the fullbright
// and the shirt and pants rows; otherwise the editor's conversion.
ConvertedPicture ConvertWithEveryRow(Image& image) {
  RowFlags rows{};
  rows.fill(1);
  ConversionSettings settings;
  settings.allowed = AllowedByRows(rows);
  return ConvertPicture(image, {}, kGameTargetPalette, settings);
}

// Calls check(x, y, picture x, picture y) for every sheet pixel of a panel.
template <typename Check>
void ForPanel(const PreviewSheet& sheet, PreviewPanel panel, Check check) {
  const SheetLayout& layout = sheet.layout;
  for (uint32_t y = 0; y < layout.panelHeight; ++y) {
    for (uint32_t x = 0; x < layout.panelWidth; ++x) {
      const SheetPoint spot = PictureSpot(layout, x, y);
      check(layout.panels[panel].x + x, layout.panels[panel].y + y, spot.x, spot.y);
    }
  }
}

// The line of text from at, and one character's width after it: lit exactly
// where the font's glyphs of the text are.
void ExpectText(const PreviewSheet& sheet, SheetPoint at, const std::string& text) {
  const Rgb background = SheetPixel(sheet, 0, 0);
  int wrong = 0;
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8 * (text.size() + 1); ++x) {
      const std::size_t character = x / 8;
      const bool inked = character < text.size() &&
                         (Font8x8[static_cast<uint8_t>(text[character])][y] & (0x80u >> (x % 8))) != 0;
      wrong += (SheetPixel(sheet, at.x + x, at.y + y) != background) != inked ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0) << text;
}

void ExpectCaption(const PreviewSheet& sheet, PreviewPanel panel, const std::string& text) {
  ASSERT_EQ(sheet.captions[panel], text);
  ExpectText(sheet, sheet.layout.captions[panel], text);
}

TEST(PreviewSheet, EachSampleShowsEveryPanelWhereTheGridPutsIt) {
  uint64_t fullbrights = 0, shirtPants = 0;
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    Image source = ReadSample(name);
    const ConvertedPicture converted = ConvertWithEveryRow(source);
    const PreviewSheet sheet = DrawPreviewSheet(source, converted, ColourMetric::Sum, kGameTargetPalette, GameLight());
    const SheetLayout& layout = sheet.layout;

    // A grid of four across and two down, panels of one size scaled by a
    // whole number, each caption above its panel and its legend under it,
    // nothing overlapping, all on a sheet at most 2048 wide.
    EXPECT_LE(layout.width, kMostSheetWidth);
    EXPECT_EQ(sheet.rgb.size(), std::size_t{layout.width} * layout.height * 3);
    EXPECT_EQ(layout.reduction, 1u);
    EXPECT_GE(layout.scale, 1u);
    EXPECT_EQ(layout.panelWidth, source.width * layout.scale);
    EXPECT_EQ(layout.panelHeight, source.height * layout.scale);
    for (int panel = 0; panel < kPanelCount; ++panel) {
      const SheetPoint corner = layout.panels[panel];
      EXPECT_EQ(corner.x, layout.panels[panel % 4].x) << panel;
      EXPECT_EQ(corner.y, layout.panels[panel / 4 * 4].y) << panel;
      if (panel % 4 > 0) {
        EXPECT_GE(corner.x, layout.panels[panel - 1].x + layout.cellWidth) << panel;
      }
      if (panel >= 4) {
        EXPECT_GT(layout.captions[panel].y, layout.legends[panel - 4].y + 16) << panel;
      }
      EXPECT_EQ(layout.captions[panel].x, corner.x) << panel;
      EXPECT_LE(layout.captions[panel].y + 8, corner.y) << panel;
      EXPECT_GE(layout.legends[panel].y, corner.y + layout.panelHeight) << panel;
      EXPECT_LE(corner.x + layout.cellWidth, layout.width) << panel;
      EXPECT_LE(layout.legends[panel].y + 18, layout.height) << panel;
    }
    const std::string size = std::to_string(source.width) + "x" + std::to_string(source.height);
    const std::string scaled = layout.scale > 1 ? " shown x" + std::to_string(layout.scale) : "";
    ExpectCaption(sheet, kSourcePanel, "source " + size + scaled);
    ExpectCaption(sheet, kConvertedPanel, "converted");
    ExpectCaption(sheet, kErrorPanel, "error: sum of differences / 3");
    ExpectCaption(sheet, kLeakPanel, "leaks: fullbright, shirt/pants");
    const char* const kLightCaptions[] = {"game light: level 31, full", "game light: level 39, 3/4",
                                          "game light: level 47, 1/2", "game light: level 55, 1/4"};
    for (int level = 0; level < 4; ++level) {
      ExpectCaption(sheet, static_cast<PreviewPanel>(kLightFullPanel + level), kLightCaptions[level]);
    }

    // Each panel pixel by pixel: wrong counts the pixels that differ.
    int wrong = 0;
    const auto colourAt = [&](uint32_t x, uint32_t y) { return converted.colours[std::size_t{y} * source.width + x]; };
    ForPanel(sheet, kSourcePanel, [&](uint32_t x, uint32_t y, uint32_t px, uint32_t py) {
      const uint8_t* rgba = &source.rgba[4 * (std::size_t{py} * source.width + px)];
      wrong += SheetPixel(sheet, x, y) != Rgb{rgba[0], rgba[1], rgba[2]} ? 1 : 0;
    });
    EXPECT_EQ(wrong, 0) << "source panel";
    ForPanel(sheet, kConvertedPanel, [&](uint32_t x, uint32_t y, uint32_t px, uint32_t py) {
      wrong += SheetPixel(sheet, x, y) != GameColourOf(colourAt(px, py)) ? 1 : 0;
    });
    EXPECT_EQ(wrong, 0) << "converted panel";
    // The leaks: the marks exactly at the leaked pixels, grey everywhere else.
    ForPanel(sheet, kLeakPanel, [&](uint32_t x, uint32_t y, uint32_t px, uint32_t py) {
      const int g = colourAt(px, py);
      const Rgb shown = SheetPixel(sheet, x, y);
      if (g >= 224) {
        wrong += shown != kFullbrightMark ? 1 : 0;
      } else if (g / 16 == 1 || g / 16 == 6) {
        wrong += shown != kShirtPantsMark ? 1 : 0;
      } else {
        wrong += shown[0] != shown[1] || shown[1] != shown[2] ? 1 : 0;
      }
    });
    EXPECT_EQ(wrong, 0) << "leak panel";
    // The game's light: the colour map's levels 31, 39, 47 and 55 applied
    // to the converted colours.
    for (int panel = 0; panel < 4; ++panel) {
      const int level = 31 + 8 * panel;
      ForPanel(sheet, static_cast<PreviewPanel>(kLightFullPanel + panel), [&](uint32_t x, uint32_t y, uint32_t px, uint32_t py) {
        wrong += SheetPixel(sheet, x, y) != GameColourOf(GameLight().levels[256 * level + colourAt(px, py)]) ? 1 : 0;
      });
      EXPECT_EQ(wrong, 0) << "light panel " << panel;
    }
    fullbrights += converted.figures.fullbrightPixels;
    shirtPants += converted.figures.shirtPantsPixels;
  }
  // The leak checks above saw both kinds of leak.
  EXPECT_GT(fullbrights, 0u);
  EXPECT_GT(shirtPants, 0u);
}

// A picture and its conversion made by hand: every pixel grey 100, game colour 5.
struct HandMade {
  Image source;
  ConvertedPicture converted;
};

HandMade MakeHandMade(uint32_t width, uint32_t height) {
  HandMade made;
  made.source.width = made.converted.width = width;
  made.source.height = made.converted.height = height;
  made.source.rgba.assign(std::size_t{width} * height * 4, 100);
  for (std::size_t i = 3; i < made.source.rgba.size(); i += 4) made.source.rgba[i] = 255;
  made.converted.colours.assign(std::size_t{width} * height, 5);
  return made;
}

TEST(PreviewSheet, AnySizeStaysWithinTheWidestSheetScaledByWholeNumbers) {
  struct SizeCase { uint32_t width, height, scale, reduction; };
  const SizeCase kSizes[] = {
      {1, 1, 496, 1},        // the smallest, enlarged as far as the widest sheet allows
      {496, 496, 1, 1},      // exactly the widest panel
      {497, 10, 1, 2},       // one pixel more: halved
      {10, 2000, 1, 5},      // a tall one reduced as well
      {16384, 16384, 1, 34}, // the largest a decoder takes
  };
  for (const SizeCase& size : kSizes) {
    const SheetLayout layout = LayoutSheet(size.width, size.height);
    EXPECT_LE(layout.width, kMostSheetWidth) << size.width << "x" << size.height;
    EXPECT_EQ(layout.scale, size.scale) << size.width << "x" << size.height;
    EXPECT_EQ(layout.reduction, size.reduction) << size.width << "x" << size.height;
    EXPECT_EQ(layout.panelWidth, (size.width * size.scale + size.reduction - 1) / size.reduction);
  }

  // Reduced, the picture panels show the top left pixel of each block, but
  // the leak panel shows a lone leaked pixel anywhere in its block.
  HandMade made = MakeHandMade(1400, 40);
  made.converted.colours[std::size_t{21} * 1400 + 700] = 250;  // block (233, 7) of 3x3
  made.converted.colours[std::size_t{2} * 1400 + 4] = 100;     // block (1, 0)
  const PreviewSheet sheet = DrawPreviewSheet(made.source, made.converted, ColourMetric::Sum, kGameTargetPalette, GameLight());
  ASSERT_EQ(sheet.layout.reduction, 3u);
  EXPECT_EQ(sheet.captions[kSourcePanel], "source 1400x40 shown 1/3");
  const SheetPoint leaks = sheet.layout.panels[kLeakPanel];
  const SheetPoint lit = sheet.layout.panels[kLightFullPanel];
  EXPECT_EQ(SheetPixel(sheet, leaks.x + 233, leaks.y + 7), kFullbrightMark);
  EXPECT_EQ(SheetPixel(sheet, leaks.x + 1, leaks.y), kShirtPantsMark);
  EXPECT_EQ(SheetPixel(sheet, lit.x + 233, lit.y + 7), GameColourOf(5));
  const Rgb grey = SheetPixel(sheet, leaks.x, leaks.y);
  EXPECT_EQ(SheetPixel(sheet, leaks.x + 234, leaks.y + 7), grey);
  EXPECT_EQ(grey[0], grey[1]);
  EXPECT_EQ(grey[1], grey[2]);
}

// The leak panel's key gives both counts whole, inside its cell, however
// many digits they have: here a picture of the narrowest cell, half of it
// fullbright and half shirt and pants.
TEST(PreviewSheet, TheLeakKeyShowsItsCountsWhole) {
  HandMade made = MakeHandMade(256, 256);
  std::fill(made.converted.colours.begin(), made.converted.colours.begin() + 32768, 250);
  std::fill(made.converted.colours.begin() + 32768, made.converted.colours.end(), 100);
  made.converted.figures.fullbrightPixels = 32768;
  made.converted.figures.shirtPantsPixels = 32768;
  const PreviewSheet sheet = DrawPreviewSheet(made.source, made.converted, ColourMetric::Sum, kGameTargetPalette, GameLight());
  const SheetLayout& layout = sheet.layout;
  const SheetPoint key = layout.legends[kLeakPanel];
  // Each key's text 12 pixels right of its swatch, the second under the first.
  ExpectText(sheet, {key.x + 12, key.y}, "fullbright 32768");
  ExpectText(sheet, {key.x + 12, key.y + 10}, "shirt/pants 32768");
  const Rgb background = SheetPixel(sheet, 0, 0);
  int outside = 0;  // inked right of the cell, in the margin
  for (uint32_t y = key.y; y < key.y + 18; ++y) {
    for (uint32_t x = key.x + layout.cellWidth; x < layout.width; ++x) outside += SheetPixel(sheet, x, y) != background ? 1 : 0;
  }
  EXPECT_EQ(outside, 0);
}

TEST(PreviewSheet, SeeThroughPixelsShowTheCheckerboard) {
  HandMade made = MakeHandMade(32, 32);
  for (std::size_t i = 0; i < made.source.rgba.size(); i += 4) {
    made.source.rgba[i] = 255, made.source.rgba[i + 1] = 0, made.source.rgba[i + 2] = 0, made.source.rgba[i + 3] = 0;
  }
  made.source.hasAlpha = true;
  made.converted.colours.assign(made.converted.colours.size(), 255);
  const PreviewSheet sheet = DrawPreviewSheet(made.source, made.converted, ColourMetric::Sum, kGameTargetPalette, GameLight(), 255);
  // Nothing of the transparent red nor of the game's colour 255 shows: only
  // two greys in squares, the same behind the source and the conversion.
  for (const int panel : {int{kSourcePanel}, int{kConvertedPanel}, int{kErrorPanel}, int{kLeakPanel}, kLightFullPanel + 3}) {
    std::vector<Rgb> seen;
    ForPanel(sheet, static_cast<PreviewPanel>(panel), [&](uint32_t x, uint32_t y, uint32_t, uint32_t) {
      const Rgb shown = SheetPixel(sheet, x, y);
      if (std::find(seen.begin(), seen.end(), shown) == seen.end()) seen.push_back(shown);
    });
    ASSERT_EQ(seen.size(), 2u) << panel;
    for (const Rgb& shown : seen) EXPECT_TRUE(shown[0] == shown[1] && shown[1] == shown[2]) << panel;
  }
}

TEST(PreviewSheet, TheHeatMapIsDarkWhereTheConversionIsExact) {
  // Game colour 5 exactly in most pixels; one pixel 30 off in each component
  // (error 30 by the sum / 3), another 3 off in one (error 1).
  HandMade made = MakeHandMade(16, 16);
  const Rgb five = GameColourOf(5);
  for (std::size_t i = 0; i < made.source.rgba.size(); i += 4) std::copy(five.begin(), five.end(), &made.source.rgba[i]);
  for (int k = 0; k < 3; ++k) made.source.rgba[4 * 17 + k] = static_cast<uint8_t>(five[k] + 30);
  made.source.rgba[4 * 100] = static_cast<uint8_t>(five[0] + 3);
  EXPECT_DOUBLE_EQ(PixelError(ColourMetric::Sum, kGameTargetPalette, PackRgb(five[0] + 30, five[1] + 30, five[2] + 30), 5), 30.0);
  const PreviewSheet sheet = DrawPreviewSheet(made.source, made.converted, ColourMetric::Sum, kGameTargetPalette, GameLight());
  EXPECT_EQ(sheet.errorScaleTop, 50.0);  // 30 rounded up to a round number
  const SheetLayout& layout = sheet.layout;
  const SheetPoint corner = layout.panels[kErrorPanel];
  const auto at = [&](uint32_t x, uint32_t y) { return SheetPixel(sheet, corner.x + x * layout.scale, corner.y + y * layout.scale); };
  EXPECT_EQ(at(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(1, 1), HeatColour(30.0 / 50));
  EXPECT_EQ(at(4, 6), HeatColour(1.0 / 50));
  EXPECT_NE(at(4, 6), at(0, 0));
  // The scale under it runs from the colour of 0 to the colour of its top.
  const SheetPoint bar = layout.legends[kErrorPanel];
  EXPECT_EQ(SheetPixel(sheet, bar.x, bar.y), HeatColour(0));
  EXPECT_EQ(SheetPixel(sheet, bar.x + layout.cellWidth - 1, bar.y), HeatColour(1));
}

Image DecodedSheet(const std::string& path) {
  DecodeResult decoded = DecodeImage(ReadFileBytes(path));
  EXPECT_TRUE(decoded.decoded) << path << ": " << decoded.problem;
  return std::move(decoded.image);
}

bool SameRgb(const Image& png, const PreviewSheet& sheet) {
  if (png.width != sheet.layout.width || png.height != sheet.layout.height) return false;
  for (std::size_t i = 0; i < std::size_t{png.width} * png.height; ++i) {
    if (!std::equal(&png.rgba[4 * i], &png.rgba[4 * i + 3], &sheet.rgb[3 * i])) return false;
  }
  return true;
}

TEST(PreviewSheet, PreviewWritesOneSheetPerPictureAndNeverOverwrites) {
  TempFolder folder;
  const std::string skin = std::string(HUESMITH_SAMPLE_DIR) + "/SKIN.BMP";
  const std::string tile = std::string(HUESMITH_SAMPLE_DIR) + "/TILE.BMP";
  mkdir(folder.Join("sheets").c_str(), 0777);
  WriteFileBytes(folder.Join("sheets/skin_0.png"), {'k', 'e', 'e', 'p'});
  const RunResult run =
      RunConvert(folder.path, {"--preset", "all", "-o", "out", "--preview", "sheets", "--report", "r.json", skin, tile});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("shirt/pants 51707  preview sheets/SKIN_1.PNG\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("preview sheets/TILE_0.PNG\n"), std::string::npos) << run.output;
  EXPECT_NE(ReadFileText(folder.Join("r.json")).find("\"preview\": \"sheets/SKIN_1.PNG\""), std::string::npos);
  EXPECT_EQ(ReadFileText(folder.Join("sheets/skin_0.png")), "keep");
  EXPECT_EQ(FolderNames(folder.Join("sheets")), (std::vector<std::string>{"SKIN_1.PNG", "TILE_0.PNG", "skin_0.png"}));
  Image source = ReadSample("SKIN.BMP");
  EXPECT_TRUE(SameRgb(DecodedSheet(folder.Join("sheets/SKIN_1.PNG")),
                      DrawPreviewSheet(source, ConvertWithEveryRow(source), ColourMetric::Sum, kGameTargetPalette, GameLight())));

  // Sheets beside PNG outputs in one folder take names of their own.
  const RunResult together = RunConvert(folder.path, {"--format", "png", "-o", "both", "--preview", "both", tile});
  ASSERT_EQ(together.status, 0) << together.errors;
  EXPECT_NE(together.output.find("-> both/TILE_0.PNG  "), std::string::npos) << together.output;
  EXPECT_NE(together.output.find("preview both/TILE_1.PNG\n"), std::string::npos) << together.output;
  // With --same-name a PNG and its sheet in one folder would take one name:
  // the run stops before any picture and says why.
  const RunResult clash =
      RunConvert(folder.path, {"--same-name", "--format", "png", "-o", "both", "--preview", "./both", tile});
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.errors, "huesmith-convert: preview folder ./both: it is the output folder, where --same-name "
                          "gives a PNG and its preview sheet one name\n");
  EXPECT_EQ(FolderNames(folder.Join("both")), (std::vector<std::string>{"TILE_0.PNG", "TILE_1.PNG"}));

  // A preview folder that cannot be made stops the run before any picture.
  WriteFileBytes(folder.Join("plain"), {'x'});
  const RunResult blocked = RunConvert(folder.path, {"-o", "out2", "--preview", "plain/sheets", tile});
  EXPECT_EQ(blocked.status, 2);
  EXPECT_EQ(blocked.errors, "huesmith-convert: preview folder plain/sheets: Not a directory\n");
  EXPECT_TRUE(FolderNames(folder.Join("out2")).empty());
}

// A picture refused at the last step, its output's name taken, leaves no
// sheet behind, nor does a WAD file that is not written.
TEST(PreviewSheet, ARefusedPictureLeavesNoSheet) {
  TempFolder folder;
  const std::string tile = std::string(HUESMITH_SAMPLE_DIR) + "/TILE.BMP";
  mkdir(folder.Join("out").c_str(), 0777);
  WriteFileBytes(folder.Join("out/TILE.bmp"), {'k', 'e', 'e', 'p'});
  const RunResult taken = RunConvert(folder.path, {"--same-name", "-o", "out", "--preview", "sheets", tile});
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.errors, tile + ": out/TILE.bmp exists (--force replaces it)\n");
  EXPECT_TRUE(FolderNames(folder.Join("sheets")).empty());

  // A WAD file that is not written, one texture refused, keeps no sheet of the others.
  mkdir(folder.Join("art").c_str(), 0777);
  WriteFileBytes(folder.Join("art/wall.png"), MakePngFile(MakePhotoLike(32, 16, 1)));
  WriteFileBytes(folder.Join("art/odd.png"), MakePngFile(MakePhotoLike(17, 16, 2)));
  const RunResult wad = RunConvert(folder.path, {"--format", "wad", "-o", "maps/art.wad", "--preview", "maps", "art"});
  EXPECT_EQ(wad.status, 1);
  EXPECT_NE(wad.errors.find("maps/art.wad: not written: 1 picture was refused\n"), std::string::npos) << wad.errors;
  EXPECT_TRUE(FolderNames(folder.Join("maps")).empty());
}

// With --transparent and another metric the sheet shows what that
// conversion made: the see-through pixels on the checkerboard, the error in
// the metric; each texture of a WAD file gets its sheet.
TEST(PreviewSheet, PreviewFollowsTheColourOptionsAndTheWad) {
  TempFolder folder;
  // A 32x16 picture whose left half is transparent.
  const Image grate = MakePicture(32, 16, [](uint32_t x, uint32_t y) -> uint32_t {
    return x < 16 ? 0x00FFFFFF : 0xFF000000 | ((x * 8) << 16) | ((y * 16) << 8) | 0x40;
  });
  WriteFileBytes(folder.Join("grate.png"), MakePngFile(grate));
  const RunResult run = RunConvert(folder.path, {"--transparent", "--metric", "rgb", "-o", "out", "--preview", "sheets", "grate.png"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("preview sheets/GRATE_0.PNG\n"), std::string::npos) << run.output;
  Image source = grate;
  ConversionSettings settings;
  settings.allowed = AllowedByRows(RowFlags{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0});
  settings.metric = ColourMetric::Rgb;
  settings.seeThrough = true;
  const ConvertedPicture converted = ConvertPicture(source, {}, kGameTargetPalette, settings);
  ASSERT_EQ(converted.figures.seeThroughPixels, 16u * 16u);
  const PreviewSheet sheet = DrawPreviewSheet(source, converted, ColourMetric::Rgb, kGameTargetPalette, GameLight(), 255);
  EXPECT_EQ(sheet.captions[kErrorPanel], "error: RGB distance");
  EXPECT_TRUE(SameRgb(DecodedSheet(folder.Join("sheets/GRATE_0.PNG")), sheet));
  // The left half, see-through, shows the checkerboard's greys in the light panels too.
  const SheetPoint dark = sheet.layout.panels[kLightFullPanel + 3];
  const Rgb shown = SheetPixel(sheet, dark.x, dark.y);
  EXPECT_TRUE(shown[0] == shown[1] && shown[1] == shown[2] && shown[0] > 90) << int{shown[0]};

  // A WAD file: no file per texture, but a sheet per texture.
  mkdir(folder.Join("art").c_str(), 0777);
  WriteFileBytes(folder.Join("art/wall.png"), MakePngFile(MakePhotoLike(32, 16, 1)));
  WriteFileBytes(folder.Join("art/floor.png"), MakePngFile(MakePhotoLike(16, 16, 2)));
  const RunResult wad = RunConvert(folder.path, {"--format", "wad", "-o", "maps/art.wad", "--preview", "maps", "art"});
  ASSERT_EQ(wad.status, 0) << wad.errors;
  EXPECT_NE(wad.output.find("preview maps/FLOOR_0.PNG\n"), std::string::npos) << wad.output;
  EXPECT_NE(wad.output.find("preview maps/WALL_0.PNG\n"), std::string::npos) << wad.output;
  EXPECT_EQ(FolderNames(folder.Join("maps")), (std::vector<std::string>{"FLOOR_0.PNG", "WALL_0.PNG", "art.wad"}));
}

}  // namespace
