// huesmith-convert's colour options run as a user runs them: see-through
// pixels, kept exact colours, the metrics, dithering, glow masks and the
// brightness chosen, each checked in the files written and the report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "core/colour_metric.h"
#include "image/decode_image.h"
#include "tests/convert/convert_support.h"
#include "tests/image/image_builder.h"
#include "tests/core/colour_test_support.h"

namespace {

// Converts one picture file of the folder into png/NAME.png with the words;
// its game colours, empty (and a failure) when the run fails.
std::vector<uint8_t> Convert(const TempFolder& folder, const std::string& input, std::vector<std::string> words,
                             std::string* output = nullptr) {
  // The input goes last, after the caller's options and the fixed ones. --same-name makes the
  // output path predictable, and --force lets a test convert the same picture several times in one
  // folder. Each call also replaces report.json, so read the report before the next call.
  words.insert(words.end(), {"--format", "png", "--same-name", "--force", "-o", "png", "--report", "report.json", input});
  const RunResult run = RunConvert(folder.path, words);
  // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function returning
  // void. The helper goes on after a failed run, so callers check the size of the result before
  // indexing into it.
  EXPECT_EQ(run.status, 0) << run.errors;
  if (output != nullptr) *output = run.output;
  uint32_t width = 0, height = 0;
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0. For "alpha.png" the start
  // is 0 and the length 5 - npos - 1, which wraps to 5: "alpha". The name must contain a dot.
  const std::string stem = input.substr(input.find_last_of('/') + 1, input.find_last_of('.') - input.find_last_of('/') - 1);
  return SavedGameColours(ReadFileBytes(folder.Join("png/" + stem + ".png")), width, height);
}

// Four bytes a pixel, red first. Alpha is left out, so the result compares directly with GameRgb
// and PackRgb values.
uint32_t RgbAt(const Image& image, std::size_t p) {
  return PackRgb(image.rgba[4 * p], image.rgba[4 * p + 1], image.rgba[4 * p + 2]);
}

// A 16x16 picture of all 256 game colours, pixel i holding game colour i.
Image AllGameColours() {
  return MakePicture(16, 16, [](uint32_t x, uint32_t y) { return 0xFF000000 | GameRgb(static_cast<int>(16 * y + x)); });
}

// The expected see-through pixels are worked out from the source picture, not from the converter.
// Opaque pixels in game colour 255's own colour are the hard case: they must land on some other
// index, even with the preset "all".
TEST(ConvertColours, SeeThroughPixelsBecome255AndNoOthers) {
  TempFolder folder;
  // Alpha in steps across the picture; colours that include game colour 255's own.
  const Image alpha = MakePicture(32, 16, [](uint32_t x, uint32_t y) -> uint32_t {
    // On every fourth diagonal the pixel has the colour of index 255, at many different alphas, so
    // only alpha can decide whether it becomes 255.
    const uint32_t rgb = (x + y) % 4 == 0 ? GameRgb(255) : PackRgb(static_cast<uint8_t>(x * 8), 90, static_cast<uint8_t>(y * 16));
    // Alpha grows by 8 a column and 1 a row, on both sides of the limit of 128: x 15, y 7 gives
    // 127, see-through, and x 16, y 0 gives 128, opaque. The mask wraps the far corner: x 31, y 8
    // gives 256, so 0.
    return ((x * 8 + y) & 0xFF) << 24 | rgb;
  });
  WriteFileBytes(folder.Join("alpha.png"), MakePngFile(alpha));
  // No alpha: the key colour is see-through.
  const uint32_t key = 0x00FF00;
  Image keyed = MakePicture(32, 16, [&](uint32_t x, uint32_t y) {
    // The key colour fills row 0 and column 0 whole, since x * y is 0 there, and the other places
    // where the product divides by 5.
    return 0xFF000000 | ((x * y) % 5 == 0 ? key : (x + y) % 3 == 0 ? GameRgb(255) : PackRgb(static_cast<uint8_t>(x * 8), 40, 200));
  });
  BmpOptions bmp;
  // At 24 bits a BMP pixel holds only blue, green and red, so the key colour reaches the converter
  // exactly and no alpha competes with it.
  bmp.bits = 24;
  WriteFileBytes(folder.Join("keyed.bmp"), MakeBmpFile(keyed, bmp));

  struct Case {
    const char* input;
    std::vector<std::string> words;
    std::function<bool(std::size_t)> seeThrough;  // of pixel p
  };
  const Case cases[] = {
      {"alpha.png", {"--transparent"}, [&](std::size_t p) { return alpha.rgba[4 * p + 3] < 128; }},
      {"keyed.bmp", {"--key-colour", "00FF00"}, [&](std::size_t p) { return RgbAt(keyed, p) == key; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"--preset", "all"});
    std::string output;
    const std::vector<uint8_t> colours = Convert(folder, c.input, words, &output);
    ASSERT_EQ(colours.size(), 32u * 16);
    int seeThrough = 0;
    for (std::size_t p = 0; p < colours.size(); ++p) {
      // The equality checks both directions: a see-through pixel that misses 255 fails, and so
      // does an opaque one that gets it.
      EXPECT_EQ(colours[p] == 255, c.seeThrough(p)) << "pixel " << p;
      seeThrough += c.seeThrough(p) ? 1 : 0;
    }
    // The two spaces after the number end it, so a count of 12 would not match a reported 120.
    EXPECT_NE(output.find("  see-through " + std::to_string(seeThrough) + "  "), std::string::npos) << output;
  }
}

TEST(ConvertColours, KeepExactGivesPicturesInTheGamePaletteBack) {
  TempFolder folder;
  std::vector<std::array<uint8_t, 3>> gamePalette(256);
  std::vector<uint8_t> indices(256);
  for (int g = 0; g < 256; ++g) {
    const uint32_t rgb = GameRgb(g);
    // Blue, green, red is the order of a BMP palette entry.
    gamePalette[static_cast<std::size_t>(g)] = {BlueOf(rgb), GreenOf(rgb), RedOf(rgb)};
    indices[static_cast<std::size_t>(g)] = static_cast<uint8_t>(g);
  }
  WriteFileBytes(folder.Join("indexed.bmp"), MakeBmp(16, 16, gamePalette, indices));
  WriteFileBytes(folder.Join("truecolour.png"), MakePngFile(AllGameColours()));

  // Every allowed index back unchanged; rows 14 and 15 forbidden go elsewhere.
  for (const std::string& rows : {std::string("0-15"), std::string("0-13")}) {
    const std::vector<uint8_t> kept = Convert(folder, "indexed.bmp", {"--keep-exact", "--rows", rows});
    ASSERT_EQ(kept.size(), 256u);
    for (int g = 0; g < 256; ++g) {
      // A row is 16 indices, so rows 0-13 end at 13 * 16 + 15 = 223, and 224 is the first
      // forbidden index.
      if (rows == "0-15" || g < 224) {
        EXPECT_EQ(kept[static_cast<std::size_t>(g)], g) << rows;
      } else {
        EXPECT_LT(kept[static_cast<std::size_t>(g)], 224) << rows;
      }
    }
  }
  // Without it, the editor's rule: equal colours go to the lower index.
  const std::vector<uint8_t> matched = Convert(folder, "indexed.bmp", {"--preset", "all"});
  ASSERT_EQ(matched.size(), 256u);
  // With --keep-exact, index 175 came back as 175 above. Here only its colour counts, and index 16
  // has the same one; likewise 48 and 0.
  EXPECT_EQ(matched[175], 16);
  EXPECT_EQ(matched[48], 0);
  // A truecolour picture keeps every colour, the duplicates under their lowest index.
  const std::vector<uint8_t> truecolour = Convert(folder, "truecolour.png", {"--keep-exact", "--preset", "all"});
  ASSERT_EQ(truecolour.size(), 256u);
  // Colours are compared, not indices: a truecolour file does not say which of two equal game
  // colours was meant, so a duplicate may come back under another index.
  for (int g = 0; g < 256; ++g) EXPECT_EQ(GameRgb(truecolour[static_cast<std::size_t>(g)]), GameRgb(g)) << g;
}

TEST(ConvertColours, EachMetricChoosesItsNearestColour) {
  TempFolder folder;
  const Image photo = MakePhotoLike(24, 24, 5);
  WriteFileBytes(folder.Join("photo.png"), MakePngFile(photo));
  // The command below names neither rows nor a preset, so this set also pins the converter's
  // default: rows 0-13, without the fullbright rows.
  const ColourFlags allowed = RowsAllowed({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  for (const ColourMetric metric : kAllMetrics) {
    const std::string name(MetricName(metric));
    const std::vector<uint8_t> colours = Convert(folder, "photo.png", {"--metric", name, "--brightness", "15"});
    ASSERT_EQ(colours.size(), 24u * 24) << name;
    for (std::size_t p = 0; p < colours.size(); ++p) {
      // LiteralNearest is the independent reference. It gets the same brightness of 15 as the
      // command, otherwise the two would search for different colours.
      ASSERT_EQ(colours[p], LiteralNearest(allowed, metric, 15, RgbAt(photo, p))) << name << " pixel " << p;
    }
    EXPECT_NE(ReadFileText(folder.Join("report.json")).find("\"metric\": \"" + name + "\""), std::string::npos);
  }
  // Colours whose nearest game colour is known by hand: olive on grey row 0 and olive row 12.
  WriteFileBytes(folder.Join("olive.png"), MakePngFile(MakePicture(1, 1, [](uint32_t, uint32_t) { return 0xFF3C5A28; })));
  // The pixel is red 60, green 90, blue 40. Index 4 lies in row 0, and 202 = 12 * 16 + 10 lies in
  // row 12, so the perceptual metric picks the olive where the other two runs pick the grey.
  EXPECT_EQ(Convert(folder, "olive.png", {"--rows", "0,12"}), (std::vector<uint8_t>{4}));
  EXPECT_EQ(Convert(folder, "olive.png", {"--rows", "0,12", "--metric", "rgb"}), (std::vector<uint8_t>{4}));
  EXPECT_EQ(Convert(folder, "olive.png", {"--rows", "0,12", "--metric", "perceptual"}), (std::vector<uint8_t>{202}));
}

TEST(ConvertColours, DitheringStaysInTheRowsAndIsTheSameOnEveryRun) {
  TempFolder folder;
  mkdir(folder.Join("in").c_str(), 0777);
  const std::vector<uint8_t> picture = MakePngFile(MakePhotoLike(48, 40, 7));
  for (const char* name : {"a.png", "b.png", "c.png"}) WriteFileBytes(folder.Join("in/") + name, picture);
  // The order must match PresetRows(), because the loop uses one number both for the name on the
  // command line and for the allowed colours.
  const char* presets[] = {"texture", "skin", "shirt", "pants", "fire", "all"};
  for (const char* method : {"floyd-steinberg", "ordered"}) {
    for (int preset = 0; preset < 6; ++preset) {
      SCOPED_TRACE(std::string(method) + " " + presets[preset]);
      // Three copies of one picture shared among three jobs show whether a result depends on the
      // job or on the place in the batch. --force lets the second run replace the files of the
      // first.
      const std::vector<std::string> words = {"--dither", method, "--preset", presets[preset], "-j", "3", "--format", "png",
                                              "--same-name", "--force", "-o", "out", "in"};
      ASSERT_EQ(RunConvert(folder.path, words).status, 0);
      const std::vector<uint8_t> first = ReadFileBytes(folder.Join("out/a.png"));
      ASSERT_EQ(RunConvert(folder.path, words).status, 0);
      EXPECT_EQ(ReadFileBytes(folder.Join("out/a.png")), first);
      EXPECT_EQ(ReadFileBytes(folder.Join("out/b.png")), first);
      EXPECT_EQ(ReadFileBytes(folder.Join("out/c.png")), first);
      uint32_t width = 0, height = 0;
      const ColourFlags allowed = PresetRows()[static_cast<std::size_t>(preset)].allowed;
      // int{g} makes a failure print the index as a number instead of a character.
      for (const uint8_t g : SavedGameColours(first, width, height)) ASSERT_EQ(allowed[g], 1) << int{g};
    }
  }
}

TEST(ConvertColours, GlowMasksLetOnlyTheirPixelsUseTheFullbrightRows) {
  TempFolder folder;
  // Fullbright game colours everywhere: the rows 0-13 take none of them, glowing pixels their own.
  const Image glaring = MakePicture(32, 32, [](uint32_t x, uint32_t y) { return 0xFF000000 | GameRgb(static_cast<int>(224 + (x + 3 * y) % 32)); });
  // White marks the glowing pixels: the 12 left columns of 32 rows, 12 * 32 = 384, the count
  // expected in the output and the report.
  const Image mask = MakePicture(32, 32, [](uint32_t x, uint32_t) { return x < 12 ? 0xFFFFFFFF : 0xFF000000; });
  mkdir(folder.Join("art").c_str(), 0777);
  WriteFileBytes(folder.Join("art/wall.png"), MakePngFile(glaring));
  // The name differs from wall.png in case as well as in the suffix, so the search beside the
  // picture has to ignore case.
  WriteFileBytes(folder.Join("art/Wall_Glow.png"), MakePngFile(mask));
  WriteFileBytes(folder.Join("mask.png"), MakePngFile(mask));
  WriteFileBytes(folder.Join("small_glow.png"), MakePngFile(MakePicture(16, 32, [](uint32_t, uint32_t) { return 0xFFFFFFFF; })));

  // The mask found beside the picture, and the same mask named: the same pixels.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"art"},
                                                std::vector<std::string>{"--glow", "mask.png", "art/wall.png"}}) {
    SCOPED_TRACE(words[0]);
    // Both rounds write out/wall.png, so the second needs --force.
    std::vector<std::string> run = {"--format", "png", "--same-name", "--force", "-o", "out", "--report", "r.json"};
    run.insert(run.end(), words.begin(), words.end());
    const RunResult result = RunConvert(folder.path, run);
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(FolderNames(folder.Join("out")), std::vector<std::string>{"wall.png"}) << "the mask is no picture of its own";
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> colours = SavedGameColours(ReadFileBytes(folder.Join("out/wall.png")), width, height);
    ASSERT_EQ(colours.size(), 32u * 32);
    for (std::size_t p = 0; p < colours.size(); ++p) {
      if (p % 32 < 12) {
        // Its own colour, under the lowest index that has it.
        EXPECT_EQ(GameRgb(colours[p]), GameRgb(static_cast<int>(224 + (p % 32 + 3 * (p / 32)) % 32))) << "glowing pixel " << p;
      } else {
        // The source colour here is a fullbright one too, so staying below 224 comes from the mask
        // and not from the picture.
        EXPECT_LT(colours[p], 224) << "pixel " << p;
      }
    }
    EXPECT_NE(result.output.find("  glow 384 ("), std::string::npos) << result.output;
    EXPECT_NE(ReadFileText(folder.Join("r.json")).find("\"glowPixels\": 384"), std::string::npos);
  }

  // A mask of another size: that picture is refused.
  const RunResult other = RunConvert(folder.path, {"--glow", "small_glow.png", "-o", "out", "art/wall.png"});
  // Status 1 is a refused picture; the message gives both sizes as width x height.
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.errors, "art/wall.png: glow mask small_glow.png is 16 x 32, the picture 32 x 32\n");
}

TEST(ConvertColours, AutoBrightnessNamesTheBrightnessItChose) {
  TempFolder folder;
  // Game colours of the texture rows at 60 percent: a brighter shift undoes it.
  WriteFileBytes(folder.Join("dark.png"), MakePngFile(MakePicture(16, 16, [](uint32_t x, uint32_t y) {
                   // The remainder keeps the last two rows of the picture inside the texture rows:
                   // pixel 224 starts again at game colour 0.
                   const uint32_t rgb = GameRgb(static_cast<int>((16 * y + x) % 224));
                   // The product is divided before it is narrowed to a byte: 255 * 6 / 10 = 153,
                   // rounded down.
                   return 0xFF000000 | PackRgb(static_cast<uint8_t>(RedOf(rgb) * 6 / 10), static_cast<uint8_t>(GreenOf(rgb) * 6 / 10),
                                               static_cast<uint8_t>(BlueOf(rgb) * 6 / 10));
                 })));
  std::string output;
  const std::vector<uint8_t> chosen = Convert(folder, "dark.png", {"--auto-brightness"}, &output);
  // Read now, because the Convert calls at the end replace the report.
  const std::string json = ReadFileText(folder.Join("report.json"));
  const std::string key = "\"brightness\": ";
  const std::size_t at = json.find(key);
  ASSERT_NE(at, std::string::npos) << json;
  // stoi stops at the comma after the number.
  const int brightness = std::stoi(json.substr(at + key.size()));
  EXPECT_NE(json.find("\"brightness\": " + std::to_string(brightness) + ", \"autoBrightness\": true"), std::string::npos) << json;
  EXPECT_GT(brightness, 0);
  EXPECT_NE(output.find("brightness +" + std::to_string(brightness) + " (auto)"), std::string::npos) << output;
  // Naming the chosen brightness by hand must give the same pixels, so the reported number is the
  // one really used. The last check shows that the choice changed something compared with a plain
  // run.
  EXPECT_EQ(Convert(folder, "dark.png", {"--brightness", std::to_string(brightness)}), chosen);
  EXPECT_NE(Convert(folder, "dark.png", {}), chosen);
}

}  // namespace
