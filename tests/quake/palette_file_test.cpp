// Palette files and the colour map file: each kind read from bytes built
// here as the tools that make them lay them out, the refusals with their
// reasons, each kind written and read back (GIMP's by a parser of the
// test's own), and the colour map's two sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "image/pcx_encoder.h"
#include "quake/colour_map_file.h"
#include "quake/palette_file.h"
#include "quake/wad2.h"
#include "tests/image/image_builder.h"

namespace {

// A palette whose colours all differ and whose components cover 0..255:
// colour g is (g, 255 - g, g * 7 mod 256).
Palette TestColours() {
  Palette colours{};
  for (int g = 0; g < 256; ++g) {
    colours[static_cast<std::size_t>(g)] = {static_cast<int16_t>(g * 7 % 256), static_cast<int16_t>(255 - g),
                                            static_cast<int16_t>(g)};
  }
  return colours;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> RawBytes(const Palette& colours) {
  std::vector<uint8_t> bytes;
  for (const Colour& colour : colours) {
    bytes.push_back(static_cast<uint8_t>(colour[kRed]));
    bytes.push_back(static_cast<uint8_t>(colour[kGreen]));
    bytes.push_back(static_cast<uint8_t>(colour[kBlue]));
  }
  return bytes;
}

// "R G B" lines of the colours, with the line end given, as JASC and GIMP write them.
std::string ColourLines(const Palette& colours, const std::string& end, const std::string& after = "") {
  std::string lines;
  for (const Colour& colour : colours) {
    lines += std::to_string(colour[kRed]) + " " + std::to_string(colour[kGreen]) + "  " + std::to_string(colour[kBlue]) +
             after + end;
  }
  return lines;
}

// A picture of the colours as its colour table, one pixel of each.
Image PictureOf(const Palette& colours, std::size_t entries) {
  Image image;
  AllocateImage(image, static_cast<uint32_t>(entries), 1, true);
  for (std::size_t g = 0; g < entries; ++g) {
    const Colour& colour = colours[g];
    image.palette.push_back({static_cast<uint8_t>(colour[kRed]), static_cast<uint8_t>(colour[kGreen]),
                             static_cast<uint8_t>(colour[kBlue]), 255});
    image.indices[g] = static_cast<uint8_t>(g);
  }
  EXPECT_EQ(PaintIndexedImage(image), "");
  return image;
}

TEST(PaletteFile, EveryKindIsReadByItsContent) {
  const Palette colours = TestColours();
  std::vector<uint8_t> act = RawBytes(colours);
  act.insert(act.end(), {0x01, 0x00, 0xFF, 0xFF});  // 256 colours, no see-through index
  BmpOptions eightBits;
  eightBits.bits = 8;
  // A WAD whose palette lump comes after another lump; a PCX of one row.
  const std::vector<WadLump> lumps = {{"conchars", kPictureLump, std::vector<uint8_t>(16, 1)},
                                      {"palette", kPaletteLump, RawBytes(colours)}};
  std::vector<std::array<uint8_t, 3>> pcxColours;
  for (const Colour& colour : colours) {
    pcxColours.push_back({static_cast<uint8_t>(colour[kRed]), static_cast<uint8_t>(colour[kGreen]), static_cast<uint8_t>(colour[kBlue])});
  }
  std::vector<uint8_t> pcx;
  ASSERT_EQ(EncodePcx(4, 1, std::vector<uint8_t>{0, 1, 2, 3}, pcxColours, pcx), "");
  struct ReadCase { const char* kind; std::vector<uint8_t> bytes; };
  const ReadCase kCases[] = {
      {"palette.lmp", RawBytes(colours)},
      {".act of 772 bytes", act},
      {"JASC, CR LF", Bytes("JASC-PAL\r\n0100\r\n256\r\n" + ColourLines(colours, "\r\n"))},
      {"JASC, LF, an alpha column, a blank line at the end", Bytes("JASC-PAL\n0100\n256\n" + ColourLines(colours, "\n", " 255") + "\n")},
      {"GIMP with its header lines and names",
       Bytes("GIMP Palette\nName: Mod\nColumns: 16\n# made by hand\n" + ColourLines(colours, "\n", "\tUntitled"))},
      {"GIMP with an alpha channel", Bytes("GIMP Palette\nChannels: RGBA\n" + ColourLines(colours, "\n", " 128 name"))},
      {"an 8-bit BMP", MakeBmpFile(PictureOf(colours, 256), eightBits)},
      {"an indexed PNG", MakePngFile(PictureOf(colours, 256))},
      {"a WAD2 file's palette lump", BuildWad2(lumps).bytes},
      {"an 8-bit PCX", pcx},
  };
  for (const ReadCase& c : kCases) {
    const DecodedPalette decoded = DecodePaletteFile(c.bytes);
    ASSERT_TRUE(decoded.decoded) << c.kind << ": " << decoded.problem;
    EXPECT_EQ(decoded.colours, colours) << c.kind;
  }
  // 768 bytes are colours even where they begin as another kind of file does.
  for (const std::string start : {"WAD2", "JASC-PAL", "GIMP Palette"}) {
    std::vector<uint8_t> lump = RawBytes(colours);
    std::copy(start.begin(), start.end(), lump.begin());
    const DecodedPalette decoded = DecodePaletteFile(lump);
    ASSERT_TRUE(decoded.decoded) << start << ": " << decoded.problem;
    const Colour first = {static_cast<int16_t>(start[2]), static_cast<int16_t>(start[1]), static_cast<int16_t>(start[0])};
    EXPECT_EQ(decoded.colours[0], first) << start;
  }
}

TEST(PaletteFile, WhatHoldsNoWholePaletteIsRefusedWithItsReason) {
  const Palette colours = TestColours();
  Palette shortOf{};
  std::copy_n(colours.begin(), 16, shortOf.begin());
  std::string sixteen;
  for (std::size_t g = 0; g < 16; ++g) sixteen += "1 2 3\n";
  std::vector<uint8_t> act = RawBytes(colours);
  act.insert(act.end(), {0x00, 0x10, 0x00, 0x00});
  struct RefusalCase { const char* kind; std::vector<uint8_t> bytes; const char* problem; };
  const RefusalCase kCases[] = {
      {"JASC of 16", Bytes("JASC-PAL\r\n0100\r\n16\r\n" + sixteen), "JASC palette counts 16 colours, not 256"},
      {"JASC counting 256 with 16", Bytes("JASC-PAL\n0100\n256\n" + sixteen), "JASC palette holds 16 colours, not 256"},
      {"JASC with a component of 256", Bytes("JASC-PAL\n0100\n256\n256 0 0\n"), "JASC palette line 4: not three numbers 0 to 255"},
      {"JASC without its version", Bytes("JASC-PAL\n256\n"), "JASC palette has no version line 0100"},
      {"GIMP of 16", Bytes("GIMP Palette\n" + sixteen), "GIMP palette holds 16 colours, not 256"},
      {"GIMP of 257", Bytes("GIMP Palette\n" + ColourLines(colours, "\n") + "1 2 3\n"), "GIMP palette holds more than 256 colours"},
      {"GIMP with a word for a colour", Bytes("GIMP Palette\nName: x\nred\n"), "GIMP palette line 3: not three numbers 0 to 255"},
      {".act counting 16", act, "colour table (.act) counts 16 colours, not 256"},
      {"767 bytes", std::vector<uint8_t>(767, 0), "is no palette"},
      {"a truecolour PNG", MakePngFile(MakePattern(4, 4, false)), "picture has no colour table"},
      {"a 16-colour PNG", MakePngFile(PictureOf(shortOf, 16)), "picture's colour table holds 16 colours, not 256"},
      {"a WAD without a palette", BuildWad2(std::vector<WadLump>{{"conchars", kPictureLump, {1}}}).bytes,
       "WAD file holds no palette lump"},
      {"a WAD cut short", std::vector<uint8_t>{'W', 'A', 'D', '2', 1, 0}, "WAD"},
  };
  for (const RefusalCase& c : kCases) {
    const DecodedPalette decoded = DecodePaletteFile(c.bytes);
    EXPECT_FALSE(decoded.decoded) << c.kind;
    EXPECT_NE(decoded.problem.find(c.problem), std::string::npos) << c.kind << ": " << decoded.problem;
  }
}

// GIMP's layout read as the format is documented, by nothing of ours: the
// "GIMP Palette" line, header lines with a colon, comments, then R G B and
// a name on each line.
std::vector<std::array<int, 3>> ParseGimpPalette(const std::string& text, std::string& name) {
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "GIMP Palette");
  std::vector<std::array<int, 3>> colours;
  while (std::getline(lines, line)) {
    if (line.rfind("Name: ", 0) == 0) name = line.substr(6);
    if (line.empty() || line[0] == '#' || line.find(':') != std::string::npos) continue;
    std::istringstream fields(line);
    std::array<int, 3> rgb{};
    fields >> rgb[0] >> rgb[1] >> rgb[2];
    EXPECT_TRUE(fields) << line;
    colours.push_back(rgb);
  }
  return colours;
}

TEST(PaletteFile, EachKindWrittenIsReadBack) {
  const Palette colours = TestColours();
  struct KindCase { const char* name; PaletteFileKind kind; };
  const KindCase kKinds[] = {{"p.lmp", PaletteFileKind::Lump}, {"dir.x/P.PAL", PaletteFileKind::Jasc},
                             {"mod.gpl", PaletteFileKind::Gimp}, {"p.Act", PaletteFileKind::Act}};
  for (const KindCase& c : kKinds) {
    PaletteFileKind kind = PaletteFileKind::Lump;
    ASSERT_TRUE(PaletteFileKindOf(c.name, kind)) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    const std::vector<uint8_t> bytes = PaletteFileBytes(colours, kind, "mod");
    const DecodedPalette decoded = DecodePaletteFile(bytes);
    ASSERT_TRUE(decoded.decoded) << c.name << ": " << decoded.problem;
    EXPECT_EQ(decoded.colours, colours) << c.name;
  }
  for (const char* name : {"p.bmp", "p", "lmp", "p.lmp.txt", "dir.gpl/p"}) {
    PaletteFileKind kind;
    EXPECT_FALSE(PaletteFileKindOf(name, kind)) << name;
  }
  // The lump and the .act are the colours themselves; JASC's lines end in CR LF.
  EXPECT_EQ(PaletteFileBytes(colours, PaletteFileKind::Lump, ""), RawBytes(colours));
  EXPECT_EQ(PaletteFileBytes(colours, PaletteFileKind::Act, ""), RawBytes(colours));
  const std::vector<uint8_t> jasc = PaletteFileBytes(colours, PaletteFileKind::Jasc, "");
  const std::string jascText(jasc.begin(), jasc.end());
  EXPECT_EQ(jascText.rfind("JASC-PAL\r\n0100\r\n256\r\n0 255 0\r\n1 254 7\r\n", 0), 0u) << jascText.substr(0, 40);
  // GIMP's, read by the parser above: 256 colours in order and the name, on
  // one line whatever the name holds.
  const std::vector<uint8_t> gimp = PaletteFileBytes(colours, PaletteFileKind::Gimp, "my\nmod");
  std::string name;
  const auto parsed = ParseGimpPalette(std::string(gimp.begin(), gimp.end()), name);
  EXPECT_EQ(name, "my_mod");
  ASSERT_EQ(parsed.size(), 256u);
  for (std::size_t g = 0; g < 256; ++g) {
    EXPECT_EQ(parsed[g], (std::array<int, 3>{colours[g][kRed], colours[g][kGreen], colours[g][kBlue]})) << g;
  }
}

TEST(ColourMapFile, ReadAtEitherSizeOfTheGamesFilesAndWrittenAt16384) {
  LightTable table;
  for (std::size_t i = 0; i < table.levels.size(); ++i) table.levels[i] = static_cast<uint8_t>(i * 31 / 7);
  std::vector<uint8_t> bytes = ColourMapFileBytes(table);
  ASSERT_EQ(bytes.size(), 16384u);
  EXPECT_EQ(DecodeColourMapFile(bytes).table.levels, table.levels);
  bytes.push_back(32);  // the game's own file: the fullbright count after the levels, passed over
  const DecodedColourMap withCount = DecodeColourMapFile(bytes);
  ASSERT_TRUE(withCount.decoded);
  EXPECT_EQ(withCount.table.levels, table.levels);
  for (const std::size_t size : {std::size_t{0}, std::size_t{16383}, std::size_t{16386}, std::size_t{768}}) {
    const DecodedColourMap refused = DecodeColourMapFile(std::vector<uint8_t>(size, 0));
    EXPECT_FALSE(refused.decoded) << size;
    EXPECT_EQ(refused.problem, "a colour map is 16384 bytes (16385 with the game's own file's last byte), not " +
                                   std::to_string(size));
  }
}

}  // namespace
