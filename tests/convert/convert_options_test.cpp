// The converter's command line, row lists, output names and JSON strings, in process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/naming.h"
#include "convert/options.h"
#include "convert/report.h"

namespace {

// Hands the parser and text helpers of the converter small inputs and compares what comes back, so
// a broken rule shows up without running the program. Command-line tests go through Parse, whose
// word lists leave out the program name, and then look at the action, the options or the problem
// text. Rows builds the row sets those options and the row-list functions are compared with. The
// later tests call the naming, JSON and quoting functions directly. No state passes from one test
// to another, so they can run in any order.
ParsedCommandLine Parse(const std::vector<std::string>& words) { return ParseConvertCommandLine(words); }

// Starts from all zeros, so a row not listed is off and a repeated one changes nothing. The number
// is used directly as an index, so it has to be 0 to 15.
RowFlags Rows(std::initializer_list<int> rows) {
  RowFlags flags{};
  for (const int row : rows) flags[static_cast<std::size_t>(row)] = 1;
  return flags;
}

TEST(ConvertOptions, SettingsFromEveryForm) {
  // Mixes the ways a value can arrive: as the next word, after an equals sign, or joined on as in
  // -j3. The -50 must be taken as the value of --brightness although it starts with a dash, and
  // after the bare -- the word -b.png is an input, not an option.
  const ParsedCommandLine parsed = Parse({"-o", "out", "--format=png", "--preset", "skin", "--brightness", "-50",
                                          "--same-name", "--force", "--report", "r.json", "-q", "-j3", "a.png",
                                          "--", "-b.png"});
  ASSERT_EQ(parsed.action, CommandLineAction::Convert) << parsed.problem;
  const ConvertOptions& options = parsed.options;
  EXPECT_EQ(options.outputFolder, "out");
  EXPECT_EQ(options.format, OutputFormat::Png);
  // Entry 3 is the skin preset, rows 0,2-5,7-13: it leaves out rows 1 and 6, the ones the shirt
  // and pants presets select.
  EXPECT_EQ(options.rows, kPresetRows[3]);
  EXPECT_EQ(options.brightness, -50);
  EXPECT_TRUE(options.sameName && options.force && options.quiet);
  EXPECT_EQ(options.reportPath, "r.json");
  EXPECT_EQ(options.jobs, 3);
  EXPECT_EQ(options.inputs, (std::vector<std::string>{"a.png", "-b.png"}));
}

TEST(ConvertOptions, TheGamesFilesAndColourOptions) {
  // For a wad, -o names a file rather than a folder, and its ending is accepted in capitals too.
  // --force stands here without --same-name, which is a usage error for pictures.
  const ParsedCommandLine wad = Parse({"--format", "wad", "-o", "maps/Base.WAD", "--force", "--metric", "perceptual",
                                       "--dither=ordered", "--key-colour", "00Ff00", "--keep-exact", "--glow", "m.png",
                                       "--auto-brightness", "a.png"});
  ASSERT_EQ(wad.action, CommandLineAction::Convert) << wad.problem;
  const ConvertOptions& options = wad.options;
  EXPECT_EQ(options.format, OutputFormat::Wad);
  // The path is split at its slash: maps becomes the folder and Base.WAD the file, with its
  // capitals kept.
  EXPECT_EQ(options.outputFolder, "maps");
  EXPECT_EQ(options.outputFile, "Base.WAD");
  EXPECT_EQ(options.metric, ColourMetric::Perceptual);
  EXPECT_EQ(options.dither, DitherMethod::Ordered);
  // No word asks for seeThrough by itself; giving a key colour turns it on.
  EXPECT_TRUE(options.keyColourGiven && options.seeThrough && options.keepExact && options.autoBrightness);
  EXPECT_EQ(options.keyColour, 0x00FF00u);
  EXPECT_EQ(options.glowMask, "m.png");
  // Without a slash the folder is the current one, never an empty string.
  const ParsedCommandLine here = Parse({"--format", "wad", "-o", "t.wad", "a.png"});
  EXPECT_EQ(here.options.outputFolder, ".");
  EXPECT_EQ(here.options.outputFile, "t.wad");
  // Here the slash is the whole folder part. Dropping it as a separator would turn the root into
  // an empty or relative folder.
  const ParsedCommandLine root = Parse({"--format", "wad", "-o", "/t.wad", "a.png"});
  EXPECT_EQ(root.options.outputFolder, "/");
  EXPECT_EQ(Parse({"--format", "lmp", "a.png"}).options.format, OutputFormat::Lmp);
}

TEST(ConvertOptions, PalettesAndTheirColourMaps) {
  // --preview has to be among these words, because --colormap without it is refused.
  const ParsedCommandLine mod = Parse({"--palette", "mod/palette.lmp", "--fullbrights=16", "--preview", "sheets",
                                       "--colormap", "mod/colormap.lmp", "a.png"});
  ASSERT_EQ(mod.action, CommandLineAction::Convert) << mod.problem;
  EXPECT_EQ(mod.options.paletteFile, "mod/palette.lmp");
  EXPECT_EQ(mod.options.fullbrights, 16);
  EXPECT_EQ(mod.options.colourMapFile, "mod/colormap.lmp");
  // With 32 fullbrights the last two rows glow, colours 224 to 255. An empty paletteFile means
  // that no palette was named.
  EXPECT_EQ(Parse({"a.png"}).options.fullbrights, 32);
  EXPECT_TRUE(Parse({"a.png"}).options.paletteFile.empty());
  // The two formats of the palette's own files take one file and no picture.
  const ParsedCommandLine colourMap = Parse({"--format", "colormap", "-o", "gfx/colormap.lmp", "--force"});
  ASSERT_EQ(colourMap.action, CommandLineAction::Convert) << colourMap.problem;
  EXPECT_EQ(colourMap.options.format, OutputFormat::ColourMap);
  EXPECT_EQ(colourMap.options.outputFolder, "gfx");
  EXPECT_EQ(colourMap.options.outputFile, "colormap.lmp");
  // The ending picks the kind of palette file and is matched in either case, while the name itself
  // is stored as typed.
  for (const char* name : {"p.lmp", "p.GPL", "p.pal", "p.act"}) {
    const ParsedCommandLine palette = Parse({"--format", "palette", "--palette", "x.bmp", "-o", name});
    ASSERT_EQ(palette.action, CommandLineAction::Convert) << palette.problem;
    EXPECT_EQ(palette.options.format, OutputFormat::PaletteFile);
    EXPECT_EQ(palette.options.outputFile, name);
  }
}

TEST(ConvertOptions, DefaultsAreTheEditorsStart) {
  const ParsedCommandLine parsed = Parse({"a.png"});
  ASSERT_EQ(parsed.action, CommandLineAction::Convert);
  // Entry 2 is the texture preset, rows 0 to 13. Rows 14 and 15, which hold the default 32
  // fullbright colours, are left out unless asked for.
  EXPECT_EQ(parsed.options.rows, kPresetRows[2]);
  EXPECT_EQ(parsed.options.brightness, 0);
  EXPECT_EQ(parsed.options.format, OutputFormat::Bmp);
  EXPECT_EQ(parsed.options.outputFolder, ".");
  EXPECT_FALSE(parsed.options.sameName);
  EXPECT_EQ(parsed.options.metric, ColourMetric::Sum);
  EXPECT_EQ(parsed.options.dither, DitherMethod::None);
  EXPECT_FALSE(parsed.options.seeThrough || parsed.options.keepExact || parsed.options.autoBrightness);
}

TEST(ConvertOptions, PresetsAndRowsTheLastCounts) {
  // --preset and --rows set the same field, and the later one replaces the earlier instead of
  // adding to it: --rows 3 followed by --preset pants gives row 6 alone. Within one list, order
  // and repeats don't matter, so 15,14,14 gives rows 14 and 15.
  struct Case { std::vector<std::string> words; RowFlags rows; };
  const Case cases[] = {
      {{"--preset", "texture"}, kPresetRows[2]},
      {{"--preset", "shirt"}, Rows({1})},
      {{"--preset", "pants"}, Rows({6})},
      {{"--preset", "fire"}, Rows({14})},
      {{"--preset", "all"}, Rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
      {{"--preset", "all", "--rows", "0,2-5,9"}, Rows({0, 2, 3, 4, 5, 9})},
      {{"--rows", "3", "--preset", "pants"}, Rows({6})},
      {{"--rows=15,14,14"}, Rows({14, 15})},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    // A picture is needed for the parse to succeed; without one each case would end in a usage
    // error. It also ensures that words[1] exists for the failure message, where it reads x.png in
    // the single-word case.
    words.push_back("x.png");
    const ParsedCommandLine parsed = Parse(words);
    ASSERT_EQ(parsed.action, CommandLineAction::Convert) << parsed.problem;
    EXPECT_EQ(parsed.options.rows, c.rows) << words[1];
  }
}

TEST(ConvertOptions, UsageErrorsNameTheProblem) {
  // problem is a fragment of the expected message, so a short one such as "-j takes" leaves the
  // rest of the wording free.
  struct Case { std::vector<std::string> words; const char* problem; };
  // Number cases sit just past the limits: 996 and -996 against 995, 257 against 256, row 16
  // against 15. Apart from the cases about missing inputs, picture formats get an a.png, so that
  // the complaint is about the option under test.
  const Case cases[] = {
      {{}, "no picture or folder"},
      {{"-o", "out"}, "no picture or folder"},
      {{"--bogus", "a.png"}, "unknown option '--bogus'"},
      {{"a.png", "-o"}, "-o needs DIR"},
      {{"--format", "gif", "a.png"}, "--format takes bmp or png for pictures, wad or lmp for the game's files, colormap or palette"},
      {{"--preset", "wall", "a.png"}, "--preset takes"},
      {{"--brightness", "996", "a.png"}, "-995 to 995"},
      {{"--brightness", "-996", "a.png"}, "-995 to 995"},
      {{"--brightness", "5%", "a.png"}, "-995 to 995"},
      {{"--brightness", "", "a.png"}, "-995 to 995"},
      {{"--rows", "", "a.png"}, "names no row"},
      {{"--rows", "16", "a.png"}, "not a row 0 to 15"},
      {{"--rows", "5-3", "a.png"}, "runs backwards"},
      {{"--rows", "1,,2", "a.png"}, "not a row"},
      {{"--rows", "+1", "a.png"}, "not a row"},
      {{"--rows", "1-", "a.png"}, "not a row"},
      {{"-j", "0", "a.png"}, "-j takes"},
      {{"-jx", "a.png"}, "-j takes"},
      {{"--quiet=yes", "a.png"}, "--quiet takes no value"},
      {{"--force", "a.png"}, "--force goes with --same-name"},
      {{"--metric", "lab", "a.png"}, "--metric takes sum, rgb or perceptual, not 'lab'"},
      {{"--dither", "yes", "a.png"}, "--dither takes none, floyd-steinberg or ordered"},
      {{"--key-colour", "0f0", "a.png"}, "--key-colour takes a colour as six hexadecimal digits"},
      {{"--key-colour", "00ff0g", "a.png"}, "--key-colour takes"},
      {{"--glow", "", "a.png"}, "--glow needs a mask picture"},
      {{"--format", "wad", "a.png"}, "name it with -o FILE.wad"},
      {{"--format", "wad", "-o", "maps/", "a.png"}, "-o FILE.wad, not 'maps/'"},
      {{"--format", "wad", "-o", ".wad", "a.png"}, "-o FILE.wad, not '.wad'"},
      {{"--format", "wad", "-o", "t.wad", "--same-name", "a.png"}, "--same-name names picture files"},
      {{"--auto-brightness", "--brightness", "5", "a.png"}, "leave out --brightness"},
      {{"--palette", "", "a.png"}, "--palette needs a palette file"},
      {{"--fullbrights", "257", "a.png"}, "--fullbrights takes a number of colours from 0 to 256, not '257'"},
      {{"--fullbrights", "-1", "a.png"}, "--fullbrights takes"},
      {{"--colormap", "c.lmp", "a.png"}, "--colormap gives the light the preview sheets show: it goes with --preview"},
      {{"--format", "colormap"}, "--format colormap writes one file: name it with -o FILE"},
      {{"--format", "colormap", "-o", "c.lmp", "a.png"}, "takes no picture or folder"},
      {{"--format", "colormap", "-o", "c.lmp", "--preview", "s"}, "--same-name, --preview and --report go with pictures"},
      {{"--format", "colormap", "-o", "c.lmp", "--colormap", "d.lmp"}, "takes no --colormap"},
      {{"--format", "colormap", "-o", "gfx/"}, "-o FILE (colormap.lmp), not 'gfx/'"},
      {{"--format", "palette", "-o", "p.txt"}, "-o FILE.lmp, FILE.gpl, FILE.pal or FILE.act, not 'p.txt'"},
      {{"--format", "palette", "-o", "p.pal", "--same-name"}, "go with pictures"},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = Parse(c.words);
    // EXPECT rather than ASSERT lets the remaining cases run after a failure.
    EXPECT_EQ(parsed.action, CommandLineAction::UsageError) << c.problem;
    EXPECT_NE(parsed.problem.find(c.problem), std::string::npos) << parsed.problem;
  }
}

TEST(ConvertOptions, HelpAndVersionNeedNoInput) {
  EXPECT_EQ(Parse({"--help"}).action, CommandLineAction::Help);
  // Help does not end the parsing: an unknown option after it still makes the line an error.
  EXPECT_EQ(Parse({"-h", "--bogus-later"}).action, CommandLineAction::UsageError);
  EXPECT_EQ(Parse({"--version"}).action, CommandLineAction::Version);
  EXPECT_EQ(Parse({"--version", "--help"}).action, CommandLineAction::Help);
  // These are labels the text report prints, so the help has to explain them under the same
  // spelling.
  for (const std::string& line : {std::string("error:"), std::string("fullbright:"), std::string("shirt/pants:")}) {
    EXPECT_NE(ConvertHelpText().find(line), std::string::npos) << line;
  }
}

TEST(ConvertOptions, RowListsReadBack) {
  // Neighbouring rows fold into a range and a lone row stands by itself: flags 0, 2 to 5 and 7 to
  // 13 become 0,2-5,7-13.
  const std::pair<RowFlags, const char*> cases[] = {
      {kPresetRows[2], "0-13"}, {kPresetRows[3], "0,2-5,7-13"}, {Rows({14}), "14"},
      {Rows({0, 15}), "0,15"}, {RowFlags{}, "none"}};
  for (const auto& [rows, text] : cases) {
    EXPECT_EQ(FormatRowList(rows), text);
    // Cleared for each case, so that rows read in an earlier round cannot make the comparison
    // pass.
    RowFlags parsed{};
    // The empty set is written as the word none, which is for reading only; a row list has to name
    // at least one row, so this case is not parsed back.
    if (rows != RowFlags{}) {
      // ParseRowList returns the problem as text, so an empty string means success, and the rows
      // arrive through the second argument.
      EXPECT_EQ(ParseRowList(text, parsed), "");
      EXPECT_EQ(parsed, rows) << text;
    }
  }
}

TEST(ConvertNames, VersionsAsTheEditorFormsThem) {
  // The folder and endings go, the rest is cut to six letters and capitalised: Picture becomes
  // PICTUR. An underscore and one version character follow, 0 to 9 and then A to Z, which makes 36
  // names and puts A at index 10.
  const std::vector<std::string> names = VersionNamesFor("art/Picture.final.png", OutputFormat::Bmp);
  ASSERT_EQ(names.size(), 36u);
  EXPECT_EQ(names.front(), "PICTUR_0.BMP");
  EXPECT_EQ(names[10], "PICTUR_A.BMP");
  EXPECT_EQ(names.back(), "PICTUR_Z.BMP");
  // A stem shorter than six letters is not padded.
  EXPECT_EQ(VersionNamesFor("red.tga", OutputFormat::Png).front(), "RED_0.PNG");
  // Only the last ending is replaced here, and the letters keep their case.
  EXPECT_EQ(SameNameFor("art/Picture.final.png", OutputFormat::Bmp), "Picture.final.bmp");
  EXPECT_EQ(SameNameFor("skin", OutputFormat::Png), "skin.png");
  // The dot in dir.d belongs to the folder, and a dot that starts the name does not begin an
  // ending, so .x stays whole and gains .bmp.
  EXPECT_EQ(SameNameFor("dir.d/.x", OutputFormat::Bmp), ".x.bmp");
}

TEST(ConvertReport, JsonStringsStayValid) {
  EXPECT_EQ(JsonString("plain.png"), "\"plain.png\"");
  // The newline takes the four-digit form, as the control byte 1 does, not the short \n.
  EXPECT_EQ(JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
  EXPECT_EQ(JsonString("gr\xC3\xBCn"), "\"gr\xC3\xBCn\"");                    // UTF-8 kept
  // FF can never occur in UTF-8, and C3 opens a two-byte character that the string ends before
  // completing. Each bad byte gets a replacement of its own.
  EXPECT_EQ(JsonString("bad\xFF\xC3"), "\"bad\\ufffd\\ufffd\"");              // invalid bytes replaced
  EXPECT_EQ(JsonString("\xED\xA0\x80"), "\"\\ufffd\\ufffd\\ufffd\"");          // a surrogate is not UTF-8
  // A path that is not UTF-8 has its bytes beside it; one that is, none.
  EXPECT_EQ(JsonPathBytes("gr\xC3\xBCn"), "");
  // The whole path is given, two lowercase hexadecimal digits per byte, not just the bad byte: a
  // is 61, then ff, the slash 2f, and 01.
  EXPECT_EQ(JsonPathBytes("a\xFF/\x01"), "\"61ff2f01\"");
}

// Names in the text report stay on their line and read back, in the shell,
// as the same bytes.
TEST(ConvertReport, NamesAreQuotedWhereTheyHoldBlanksOrControlCharacters) {
  // Blanks and backslashes need only single quotes. Control characters go into $'...' pieces, with
  // neighbours sharing one, and the shell joins adjoining pieces into a single word. An apostrophe
  // cannot stand inside single quotes, so the quotes close, an escaped apostrophe follows, and
  // they open again. A name of just a newline gets no empty quotes around its piece.
  const std::pair<std::string, std::string> cases[] = {
      {"plain/name_1.png", "plain/name_1.png"},
      {"gr\xC3\xBCn.png", "gr\xC3\xBCn.png"},
      {"a b.png", "'a b.png'"},
      {"tab\there", "'tab'$'\\t''here'"},
      {"it's.png", "'it'\\''s.png'"},
      {"new\nline\r\x01.png", "'new'$'\\n''line'$'\\r\\x01''.png'"},
      {"\n", "$'\\n'"},
      {"back\\slash", "'back\\slash'"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(QuotedName(name), shown) << name;
}

}  // namespace
