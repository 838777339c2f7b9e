// huesmith-convert run as a user runs it: the editor's files byte for byte,
// the report and its figures, the match on truecolour pictures, folders,
// threads, exit statuses and the README's examples.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_palette.h"
#include "image/decode_image.h"
#include "tests/convert/convert_support.h"
#include "tests/core/engine_model.h"
#include "tests/image/image_builder.h"
#include "tests/core/colour_test_support.h"

namespace {

// A count of zero or less gives an empty string; the callers rely on it for brightness 0 and for a
// selector that need not move.
std::string Repeat(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

// The editor's keys for a brightness in steps of 5.
std::string BrightnessKeys(int brightness) {
  // The brightness should be a multiple of 5, as the division drops any remainder. For example,
  // -50 gives ten {DOWN} keys and -995 gives 199.
  return brightness >= 0 ? Repeat("{UP}", brightness / 5) : Repeat("{DOWN}", -brightness / 5);
}

// The editor's keys that mark exactly the rows, the selector starting at row 0.
std::string RowKeys(const std::vector<int>& rows) {
  // The rows must be in ascending order, because a step back would give a negative count and so no
  // key at all. For rows 0 and 2 the result is {DEL}{SPACE}{RIGHT}{RIGHT}{SPACE}{LEFT}{LEFT}.
  std::string keys = "{DEL}";
  int selector = 0;
  for (const int row : rows) {
    keys += Repeat("{RIGHT}", row - selector) + "{SPACE}";
    selector = row;
  }
  // Moving the selector back to row 0 restores the starting point this function assumes, so the
  // same keys can be sent again for the next picture in one session.
  return keys + Repeat("{LEFT}", selector);
}

// One selection said in two ways, as the editor's keys and as the converter's options, with the
// brightness both are given.
struct EditorCase {
  const char* editorKeys;  // the selection, before the brightness keys
  std::vector<std::string> convertWords;
  int brightness;
};

// Each case saves both pictures from the editor and converts them with the
// converter; the files must be the same bytes. The brightness values include
// those whose shift the 80-bit rounding makes one smaller than exact division.
TEST(ConvertRun, EightBitPicturesGiveTheEditorsFiles) {
  // The table below keeps only a pointer to this text, so the string has to live as long as the
  // cases do.
  const std::string customRows = RowKeys({0, 2, 3, 4, 5, 9});
  // The case without options pairs the converter's default with {F5}, the same key as the texture
  // preset. The skin key {F6} appears twice, once against --preset skin and once against the rows
  // spelled out, which leave out 1, 6, 14 and 15.
  const EditorCase cases[] = {
      {"{F5}", {"--preset", "texture"}, 0},
      {"{F6}", {"--preset", "skin"}, 100},
      {"{F5}", {}, -100},
      {"{F5}{LEFT}{SPACE}{LEFT}{SPACE}{RIGHT}{RIGHT}", {"--preset", "all"}, 75},
      {"{F7}", {"--preset", "shirt"}, -50},
      {"{F8}", {"--preset", "pants"}, 25},
      {"{F9}", {"--preset", "fire"}, 10},
      {customRows.c_str(), {"--rows", "0,2-5,9"}, 50},
      {"{F6}", {"--rows", "0,2-5,7-13"}, -995},
  };
  for (const EditorCase& c : cases) {
    TempFolder folder;
    // A width of 37 is not a multiple of four, so each row of the BMP needs three bytes of
    // padding; the 320 pixels of the second picture need none.
    WriteFileBytes(folder.Join("PIC.BMP"), MakeEightBitBmp(37, 23, 1));
    WriteFileBytes(folder.Join("FULL.BMP"), MakeEightBitBmp(320, 200, 2));
    // The first line typed is the folder the editor saves to, which is where its files are read
    // back from below.
    std::string keys = "OUT\n";
    for (int picture = 0; picture < 2; ++picture) {
      // The selection and brightness are keyed in anew for each picture before it is saved, the
      // selection first.
      keys += std::string(c.editorKeys) + BrightnessKeys(c.brightness) + "S\n";
    }
    const RunResult editor = RunHeadless(folder.path, {"PIC.BMP", "FULL.BMP"}, keys);
    ASSERT_EQ(editor.status, 0) << editor.output;

    std::vector<std::string> words = c.convertWords;
    words.insert(words.end(), {"--brightness", std::to_string(c.brightness), "-o", "CONV", "PIC.BMP", "FULL.BMP"});
    const RunResult converter = RunConvert(folder.path, words);
    ASSERT_EQ(converter.status, 0) << converter.errors;
    for (const char* name : {"PIC_0.BMP", "FULL_0.BMP"}) {
      const std::vector<uint8_t> saved = ReadFileBytes(folder.Join(std::string("OUT/") + name));
      // Two empty reads would compare equal, so the editor's file must be shown to hold something
      // before the comparison means anything.
      ASSERT_FALSE(saved.empty()) << name;
      EXPECT_TRUE(saved == ReadFileBytes(folder.Join(std::string("CONV/") + name)))
          << name << " differs from the editor's for " << words[0] << " brightness " << c.brightness;
    }
  }
}

// The figures of one report line.
struct LineFigures {
  std::string input, output;
  uint32_t width = 0, height = 0;
  std::string rows;
  int brightness = 0;
  // A mean of absolute differences cannot be negative, so -1 marks a figure that was not read.
  double error = -1;
  uint64_t fullbright = 0, shirtPants = 0;
};

// The fields of a line are separated by two blanks; each but the first
// starts with its label.
bool ParseReportLine(const std::string& text, LineFigures& figures) {
  // The search is for two blanks, so the single blank between a label and its value stays inside
  // the field. An input name holding two blanks in a row would split into more fields and fail the
  // count below.
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find("  ", start);
    fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  // Takes what follows the label in field i. It refuses a missing field, another label, an empty
  // value and a value with a blank in it. The size has no label, so it is passed an empty one.
  const auto after = [&](std::size_t i, const std::string& label, std::string& value) {
    if (i >= fields.size() || fields[i].rfind(label, 0) != 0 || fields[i].size() == label.size()) return false;
    value = fields[i].substr(label.size());
    return value.find(' ') == std::string::npos;
  };
  std::string size, brightness, error, fullbright, shirtPants;
  if (fields.size() != 8 || !after(1, "-> ", figures.output) || !after(2, "", size) ||
      !after(3, "rows ", figures.rows) || !after(4, "brightness ", brightness) || !after(5, "error ", error) ||
      !after(6, "fullbright ", fullbright) || !after(7, "shirt/pants ", shirtPants)) {
    return false;
  }
  figures.input = fields[0];
  char end = 0;
  // The %c catches anything left over: 96x80 converts two items and passes, while 96x80x converts
  // three and is refused.
  if (std::sscanf(size.c_str(), "%ux%u%c", &figures.width, &figures.height, &end) != 2) return false;
  // The point must be the fourth character from the end, and the shortest text that allows is one
  // like 0.125, five characters long.
  if (error.size() < 5 || error[error.size() - 4] != '.') return false;  // three decimals
  figures.brightness = std::stoi(brightness);
  figures.error = std::stod(error);
  figures.fullbright = std::stoull(fullbright);
  figures.shirtPants = std::stoull(shirtPants);
  return true;
}

// A line that does not parse fails the test but is still added, so the number of results stays
// equal to the number of lines printed.
std::vector<LineFigures> ReportLines(const std::string& output) {
  std::vector<LineFigures> lines;
  std::istringstream in(output);
  for (std::string text; std::getline(in, text);) {
    LineFigures figures;
    EXPECT_TRUE(ParseReportLine(text, figures)) << text;
    lines.push_back(figures);
  }
  return lines;
}

// The leak counts and the mean error, worked out here from the source
// picture and the file the converter saved, equal what the report says.
TEST(ConvertRun, ReportFiguresEqualACountFromTheSavedFile) {
  TempFolder folder;
  const Image photo = MakePhotoLike(96, 80, 7);
  WriteFileBytes(folder.Join("photo.png"), MakePngFile(photo));
  WriteFileBytes(folder.Join("eight.bmp"), MakeEightBitBmp(50, 40, 3));
  for (const char* preset : {"all", "texture", "pants"}) {
    // Each preset has an output folder of its own. The report goes to the same r.json every time,
    // so it has to be checked before the next pass replaces it.
    const RunResult run =
        RunConvert(folder.path, {"--preset", preset, "--brightness", "15", "-o", preset, "--report", "r.json",
                                 "photo.png", "eight.bmp"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::vector<LineFigures> lines = ReportLines(run.output);
    ASSERT_EQ(lines.size(), 2u);
    for (const LineFigures& line : lines) {
      uint32_t width = 0, height = 0;
      const std::vector<uint8_t> colours = SavedGameColours(ReadFileBytes(folder.Join(line.output)), width, height);
      // The loop below indexes the source's pixels by the saved picture's count, so the sizes are
      // settled first.
      ASSERT_EQ(colours.size(), std::size_t{line.width} * line.height) << line.output;
      const DecodeResult source = DecodeImage(ReadFileBytes(folder.Join(line.input)));
      ASSERT_TRUE(source.decoded);
      uint64_t fullbright = 0, shirtPants = 0, distance = 0;
      for (std::size_t i = 0; i < colours.size(); ++i) {
        const int g = colours[i];
        // Colours 224 to 255, the rows 14 and 15 of sixteen colours each. The comparison adds 1
        // when true and 0 when false.
        fullbright += g >= 224;
        // Row 1 is colours 16 to 31 and row 6 is colours 96 to 111.
        shirtPants += g / 16 == 1 || g / 16 == 6;
        for (int k = 0; k < 3; ++k) {
          // The decoded picture holds red first and the palette blue first, so channel k is set
          // against entry 2 - k: red, k = 0, against entry 2. The absolute value is taken while
          // the difference is still signed.
          distance += static_cast<uint64_t>(std::abs(source.image.rgba[4 * i + k] - kGamePalette[g][2 - k]));
        }
      }
      EXPECT_EQ(line.fullbright, fullbright) << preset << " " << line.input;
      EXPECT_EQ(line.shirtPants, shirtPants) << preset << " " << line.input;
      // The sum covers three channels for each pixel. The report rounds to three decimals, which
      // can move the figure by half of 0.001, and that is the tolerance.
      EXPECT_NEAR(line.error, static_cast<double>(distance) / (3.0 * colours.size()), 0.0005);
      EXPECT_EQ(line.brightness, 15);
      // With every row allowed the pictures must leak somewhere, or the equalities above would
      // only ever compare zero with zero.
      if (std::string(preset) == "all") {
        EXPECT_GT(fullbright + shirtPants, 0u) << line.input << " shows no leak";
      }
      if (std::string(preset) == "texture") {
        EXPECT_EQ(fullbright, 0u);
      }
    }
    // The JSON report holds the same figures.
    const std::string check = "/usr/bin/python3 -c \"import json,sys; r=json.load(open('" + folder.Join("r.json") +
                              "')); print(' '.join('%s %d %d %.3f' % (p['output'], p['fullbrightPixels'], "
                              "p['shirtPantsPixels'], p['meanError']) for p in r['pictures']))\" > " +
                              folder.Join("json.txt");
    // Python reads the report with a JSON parser that is not the project's own. A malformed file
    // or a missing key makes it exit with an error, which stops the test here.
    ASSERT_EQ(std::system(check.c_str()), 0);
    std::string expected;
    for (const LineFigures& line : lines) {
      char text[256];
      // The pictures are joined by one blank, as Python's join does, and the comparison adds the
      // line break that print writes. The error already has three decimals, so printing it again
      // gives the same digits.
      std::snprintf(text, sizeof text, "%s%s %llu %llu %.3f", expected.empty() ? "" : " ", line.output.c_str(),
                    static_cast<unsigned long long>(line.fullbright), static_cast<unsigned long long>(line.shirtPants),
                    line.error);
      expected += text;
    }
    EXPECT_EQ(ReadFileText(folder.Join("json.txt")), expected + "\n");
  }
}

// Every pixel of a truecolour picture gets the colour the literal rule of the
// editor's engine gives its colour, in BMP and in PNG alike.
TEST(ConvertRun, TruecolourPixelsFollowTheLiteralRule) {
  TempFolder folder;
  const Image photo = MakePhotoLike(83, 61, 11);
  WriteFileBytes(folder.Join("photo.png"), MakePngFile(photo));
  for (const int brightness : {0, 35, -60}) {
    const std::string b = std::to_string(brightness);
    // The two formats go to separate folders named after the brightness, so each pass saves
    // version 0 of its own.
    ASSERT_EQ(RunConvert(folder.path, {"--preset", "skin", "--brightness", b, "-o", "bmp" + b, "photo.png"}).status, 0);
    ASSERT_EQ(RunConvert(folder.path, {"--preset", "skin", "--brightness", b, "--format", "png", "-o", "png" + b,
                                       "photo.png"}).status, 0);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> fromBmp = SavedGameColours(ReadFileBytes(folder.Join("bmp" + b + "/PHOTO_0.BMP")), width, height);
    const std::vector<uint8_t> fromPng = SavedGameColours(ReadFileBytes(folder.Join("png" + b + "/PHOTO_0.PNG")), width, height);
    // 83 x 61 is 5063 pixels; the photo is indexed by this count further down.
    ASSERT_EQ(fromBmp.size(), std::size_t{83} * 61);
    EXPECT_TRUE(fromBmp == fromPng) << "the PNG holds other colours than the BMP";

    ColourFlags allowed{};
    // A colour is allowed when its row of sixteen is: g / 16 gives the row, so colours 32 to 47
    // all follow row 2.
    for (int g = 0; g < 256; ++g) allowed[static_cast<std::size_t>(g)] = kPresetRows[3][static_cast<std::size_t>(g / 16)];
    int wrong = 0;
    // The model maps a palette of 256 colours, so the pixels are passed through it in blocks of
    // 256 as if each block were a palette. The 5063 pixels make nineteen full blocks and one of
    // 199, whose unused entries stay zero and are not compared.
    for (std::size_t first = 0; first < fromBmp.size(); first += 256) {
      Palette colours{};
      for (std::size_t i = 0; i < 256 && first + i < fromBmp.size(); ++i) {
        const uint8_t* pixel = &photo.rgba[4 * (first + i)];
        // The picture's red, green, blue order is turned round into the palette's blue, green,
        // red.
        colours[i] = {pixel[2], pixel[1], pixel[0]};
      }
      const PaletteMap model = ModelColourMap(colours, kPresetRows[3], allowed, brightness, false, PaletteMap{},
                                              ModelReals::Exact);
      for (std::size_t i = 0; i < 256 && first + i < fromBmp.size(); ++i) wrong += model[i] != fromBmp[first + i];
    }
    EXPECT_EQ(wrong, 0) << "brightness " << brightness;
  }
}

// A folder stands for the pictures in it, by content, in byte order of the
// names; the files and the report are the same with one thread or several.
TEST(ConvertRun, FoldersInSortedOrderTheSameForAnyThreads) {
  TempFolder folder;
  mkdir(folder.Join("art").c_str(), 0777);
  mkdir(folder.Join("art/sub").c_str(), 0777);
  const Image photo = MakePhotoLike(40, 30, 5);
  WriteFileBytes(folder.Join("art/b-photo.png"), MakePngFile(photo));
  WriteFileBytes(folder.Join("art/a-eight"), MakeEightBitBmp(20, 10, 9));  // no extension: told by content
  WriteFileBytes(folder.Join("art/c.tga"), MakeTgaFile(photo, TgaOptions{}));
  WriteFileBytes(folder.Join("art/d.jpg"), MakeJpegFile(photo, 90));
  // Byte order puts capital letters before small ones, so this name comes first in the report.
  WriteFileBytes(folder.Join("art/Z-first.png"), MakePngFile(MakePhotoLike(8, 8, 1)));
  // Twelve names that share the version base TEXTUR: versions _0 to _B, in name order.
  for (int i = 0; i < 12; ++i) {
    // Numbers from 10 to 21 all have two digits, so the byte order of the names is also their
    // numeric order. The twelfth picture then gets the version after _9 and _A, which is _B.
    WriteFileBytes(folder.Join("art/texture" + std::to_string(10 + i) + ".png"), MakePngFile(MakePhotoLike(30, 20, i)));
  }
  // This file and the next two must not be converted: one is no picture, one has a hidden name and
  // one lies in a subfolder. Found in a folder and not named, they bring no error either.
  WriteFileBytes(folder.Join("art/notes.txt"), {'n', 'o', 't', 'e', 's', '\n'});
  WriteFileBytes(folder.Join("art/.hidden.png"), MakePngFile(photo));
  WriteFileBytes(folder.Join("art/sub/inner.png"), MakePngFile(photo));

  // The second run also spells the folder with a slash at its end. As the two reports are compared
  // whole, that slash must not show up doubled in the input names.
  const RunResult one = RunConvert(folder.path, {"-j", "1", "-o", "one", "art"});
  const RunResult many = RunConvert(folder.path, {"-j", "6", "-o", "many", "art/"});
  ASSERT_EQ(one.status, 0) << one.errors;
  ASSERT_EQ(many.status, 0) << many.errors;
  EXPECT_EQ(one.errors, "");
  std::vector<std::string> inputs;
  for (const LineFigures& line : ReportLines(one.output)) inputs.push_back(line.input);
  std::vector<std::string> expected = {"art/Z-first.png", "art/a-eight", "art/b-photo.png", "art/c.tga", "art/d.jpg"};
  for (int i = 0; i < 12; ++i) expected.push_back("art/texture" + std::to_string(10 + i) + ".png");
  EXPECT_EQ(inputs, expected);
  EXPECT_NE(one.output.find("art/texture10.png  -> one/TEXTUR_0.BMP"), std::string::npos);
  EXPECT_NE(one.output.find("art/texture21.png  -> one/TEXTUR_B.BMP"), std::string::npos);
  std::string manyAsOne = many.output;
  // Each search starts again from the beginning; the loop ends because the text put in does not
  // itself contain the text looked for.
  for (std::size_t at; (at = manyAsOne.find("many/")) != std::string::npos;) manyAsOne.replace(at, 5, "one/");
  EXPECT_EQ(manyAsOne, one.output);
  const std::vector<std::string> names = FolderNames(folder.Join("one"));
  EXPECT_EQ(names, FolderNames(folder.Join("many")));
  // One file for each input: no two pictures may have claimed the same version, even with six
  // threads.
  EXPECT_EQ(names.size(), expected.size());
  for (const std::string& name : names) {
    EXPECT_TRUE(ReadFileBytes(folder.Join("one/" + name)) == ReadFileBytes(folder.Join("many/" + name))) << name;
  }
}

TEST(ConvertRun, ExitStatusesAndTheirLines) {
  TempFolder folder;
  WriteFileBytes(folder.Join("good.png"), MakePngFile(MakePhotoLike(16, 16, 1)));
  WriteFileBytes(folder.Join("text.txt"), {'h', 'i', '\n'});
  mkdir(folder.Join("empty").c_str(), 0777);

  const RunResult good = RunConvert(folder.path, {"-o", "out", "good.png"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.errors, "");

  // The folder still holds GOOD_0.BMP from the run before, so the good picture becomes GOOD_1.BMP
  // here. The bad inputs stand on both sides of it, and their errors come in the order given.
  const RunResult mixed = RunConvert(folder.path, {"-o", "out", "missing.png", "good.png", "text.txt"});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.errors,
            "missing.png: No such file or directory\ntext.txt: not a picture format huesmith-convert reads\n");
  EXPECT_EQ(CountOf(mixed.output, "\n"), 1) << "the good picture still converted";
  EXPECT_TRUE(FileExists(folder.Join("out/GOOD_1.BMP")));

  // The -q option silences the report lines but not the errors, and the status still tells of the
  // missing file.
  const RunResult quiet = RunConvert(folder.path, {"-q", "-o", "out", "good.png", "missing.png"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(quiet.errors, "missing.png: No such file or directory\n");

  const RunResult none = RunConvert(folder.path, {"-o", "out", "empty"});
  EXPECT_EQ(none.status, 0) << "an empty folder holds nothing to refuse";

  const RunResult help = RunConvert(folder.path, {"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can only match at the very start, so this tests how the
  // text begins.
  EXPECT_EQ(help.output.rfind("Usage: huesmith-convert [OPTION]... INPUT...\n", 0), 0u);
  const RunResult version = RunConvert(folder.path, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("huesmith-convert 1.", 0), 0u) << version.output;
  EXPECT_EQ(CountOf(version.output, "\n"), 1);
}

// A name with a line break, a blank or bytes that are not UTF-8: one report
// line each, the names quoted as the shell reads them back, and the JSON
// gives the bytes of a path that is not UTF-8; a refused one's line too.
TEST(ConvertRun, NamesOfAnyBytesStayOnTheirLineAndCanBeTracedBack) {
  TempFolder folder;
  const std::vector<uint8_t> png = MakePngFile(MakePhotoLike(8, 8, 1));
  WriteFileBytes(folder.Join("two\nlines.png"), png);
  // The escape ends at the blank after FF. The byte 0xFF never occurs in UTF-8, so the name is
  // invalid whatever surrounds it.
  WriteFileBytes(folder.Join("not\xFF utf8.png"), png);
  WriteFileBytes(folder.Join("bad\tone.png"), {'x'});
  const RunResult run = RunConvert(folder.path, {"--same-name", "--format", "png", "-o", "out", "--report", "r.json",
                                                 "two\nlines.png", "not\xFF utf8.png", "bad\tone.png"});
  EXPECT_EQ(run.status, 1);
  // Two pictures converted, two line breaks: the one inside the first name must have been written
  // as an escape.
  EXPECT_EQ(CountOf(run.output, "\n"), 2) << run.output;
  // The shell joins the three quoted pieces into one word: two, the line break written as an
  // escape, and lines.png.
  EXPECT_EQ(run.output.rfind("'two'$'\\n''lines.png'  -> 'out/two'$'\\n''lines.png'  8x8", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("\n'not\xFF utf8.png'  -> 'out/not\xFF utf8.png'  8x8"), std::string::npos) << run.output;
  EXPECT_EQ(run.errors, "'bad'$'\\t''one.png': not a picture format huesmith-convert reads\n");
  const std::string json = ReadFileText(folder.Join("r.json"));
  // The readable field has the replacement character U+FFFD where the bad byte was, so it cannot
  // give the name back. The hexadecimal field can: 6e6f74 is "not", then come ff and 20, the
  // blank.
  EXPECT_NE(json.find("\"input\": \"not\\ufffd utf8.png\", \"inputBytes\": \"6e6f74ff20757466382e706e67\""),
            std::string::npos) << json;
  EXPECT_NE(json.find("\"outputBytes\": \"6f75742f6e6f74ff20757466382e706e67\""), std::string::npos) << json;
  // The one such picture has an input and an output path, which makes two fields; the name with
  // the line break is valid UTF-8 and gets none.
  EXPECT_EQ(CountOf(json, "Bytes"), 2) << "only the paths that are not UTF-8";
}

// On a terminal the progress bar shows the pictures done, the rate and the
// time left, and is erased at the end; with -q, or off a terminal, nothing.
TEST(ConvertRun, ProgressBarOnlyOnATerminal) {
  TempFolder folder;
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    WriteFileBytes(folder.Join(name), MakePngFile(MakePhotoLike(64, 64, 1)));
  }
  const std::string convert = HUESMITH_CONVERT_PATH;
  const auto onTerminal = [&](const std::string& words) {
    // The script command gives the converter a terminal and, with -e, passes its exit status on.
    // The order of the redirections matters: the errors are first sent to the terminal and only
    // then is the normal output thrown away, so terminal.txt holds just what goes to the error
    // stream.
    const std::string command = "cd " + folder.path + " && script -qec '" + convert + " " + words +
                                " 2>&1 >/dev/null' /dev/null > terminal.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << words;
    return ReadFileText(folder.Join("terminal.txt"));
  };
  const std::string shown = onTerminal("-o out a.png b.png c.png");
  EXPECT_NE(shown.find("3/3 pictures"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/s  0:00 left"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[##############################]"), std::string::npos) << shown;
  // A carriage return and the terminal's code for clearing to the end of the line, four characters
  // together.
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "the bar is erased at the end";
  EXPECT_EQ(onTerminal("-q -o out a.png b.png c.png"), "");
  EXPECT_EQ(RunConvert(folder.path, {"-o", "out", "a.png"}).errors, "") << "no bar off a terminal";
}

// A usage error ends the run before anything is read or made: a FIFO given
// as the input would block a program that opened it, and no output folder appears.
TEST(ConvertRun, UsageErrorsBeforeAnythingIsRead) {
  TempFolder folder;
  // Nothing ever writes to this pipe, so opening it for reading would wait for ever.
  ASSERT_EQ(mkfifo(folder.Join("pipe.png").c_str(), 0666), 0);
  // Unknown options, values out of range, a missing input and a missing value. Rows end at 15, so
  // 0-16 goes one too far.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus", "pipe.png"},          {"--brightness", "1000", "pipe.png"}, {"--rows", "0-16", "pipe.png"},
      {"-o", "out", "--force", "pipe.png"}, {"-o", "out"},                    {"-j", "-1", "pipe.png"},
      {"pipe.png", "--format"},
  };
  for (const auto& words : cases) {
    // An output folder is named in front of each case's words, so that there is one whose absence
    // can be checked afterwards.
    std::vector<std::string> all = {"-o", "out"};
    all.insert(all.end(), words.begin(), words.end());
    RunOptions options;
    // The time limit turns a run that hangs on the pipe into a failed case instead of a test that
    // never ends.
    options.timeoutSeconds = 20;
    const RunResult run = RunConvert(folder.path, all, options);
    EXPECT_EQ(run.status, 2) << words[0];
    EXPECT_EQ(run.errors.rfind("huesmith-convert: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("--help"), std::string::npos);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(FileExists(folder.Join("out"))) << words[0];
  }
  // An output folder that cannot be made is status 2 as well, before any picture.
  WriteFileBytes(folder.Join("plain"), {1});
  RunOptions options;
  options.timeoutSeconds = 20;
  // A plain file stands where the parent folder would have to be. The input is the pipe again, so
  // the folder must be tried before the picture is opened.
  const RunResult blocked = RunConvert(folder.path, {"-o", "plain/out", "pipe.png"}, options);
  EXPECT_EQ(blocked.status, 2);
  EXPECT_EQ(blocked.errors, "huesmith-convert: output folder plain/out: Not a directory\n");
  // A link to a folder that is not there says so, not that the name exists.
  ASSERT_EQ(symlink("missing/folder", folder.Join("dangling").c_str()), 0);
  // Making a folder at the name of such a link fails with "File exists", so the converter has to
  // look at the link itself to give this message.
  const RunResult dangling = RunConvert(folder.path, {"-o", "dangling", "pipe.png"}, options);
  EXPECT_EQ(dangling.status, 2);
  EXPECT_EQ(dangling.errors,
            "huesmith-convert: output folder dangling: it is a link to missing/folder, which does not exist\n");
}

// The examples of the README's "Batch conversion" section, run as they
// stand, one after the other, in a folder holding what they name.
TEST(ConvertRun, ReadmeExamplesWorkVerbatim) {
  std::ifstream readme(HUESMITH_README_PATH);
  std::string line;
  bool inSection = false;
  std::vector<std::string> examples;
  std::string block;
  while (std::getline(readme, line)) {
    // Any other second-level heading closes the section. A third-level one does not begin with
    // these three characters, so examples under subheadings still count.
    if (line.rfind("## ", 0) == 0) inSection = line == "## Batch conversion";
    if (!inSection) continue;
    // An example is a run of lines indented by four blanks; the first line that is not, an empty
    // one included, ends it.
    if (line.rfind("    ", 0) == 0) {
      block += line.substr(4) + "\n";
    } else if (!block.empty()) {
      examples.push_back(block);
      block.clear();
    }
  }
  // A block is still pending when the section or the file ends straight after an indented line.
  if (!block.empty()) examples.push_back(block);
  // If the heading were renamed, no example would be found and the loop below would pass without
  // running anything. The number has to be changed whenever an example is added or removed.
  ASSERT_EQ(examples.size(), 15u) << "the section's examples";

  TempFolder folder;
  mkdir(folder.Join("art").c_str(), 0777);
  WriteFileBytes(folder.Join("art/wall.png"), MakePngFile(MakePhotoLike(64, 64, 1)));
  WriteFileBytes(folder.Join("art/floor.tga"), MakeTgaFile(MakePhotoLike(32, 32, 2), TgaOptions{}));
  WriteFileBytes(folder.Join("art/lamp.bmp"), MakeEightBitBmp(16, 16, 3));
  WriteFileBytes(folder.Join("player.png"), MakePngFile(MakePhotoLike(64, 48, 4)));
  // A white dot around (20, 12) on black, the same size as player.png. Left of or above the centre
  // the unsigned difference wraps round, but its square wraps back: for x = 17 it is still 9.
  WriteFileBytes(folder.Join("eyes.png"), MakePngFile(MakePicture(64, 48, [](uint32_t x, uint32_t y) {
                   return (x - 20) * (x - 20) + (y - 12) * (y - 12) < 16 ? 0xFFFFFFFFu : 0xFF000000u;
                 })));
  Image title = MakePhotoLike(40, 24, 5);
  // The picture is 40 pixels wide, so this clears the alpha byte of its first four rows.
  for (std::size_t p = 0; p < 40 * 4; ++p) title.rgba[4 * p + 3] = 0;  // the top rows see-through
  title.hasAlpha = true;
  WriteFileBytes(folder.Join("title.png"), MakePngFile(title));
  BmpOptions truecolour;
  truecolour.bits = 24;
  // A chequered pattern of squares four pixels wide, alternating between pure magenta and brown.
  WriteFileBytes(folder.Join("{grate.bmp"), MakeBmpFile(MakePicture(32, 32, [](uint32_t x, uint32_t y) {
                   return (x / 4 + y / 4) % 2 == 0 ? 0xFFFF00FFu : 0xFF6A5A40u;
                 }), truecolour));
  WriteFileBytes(folder.Join("SKIN.BMP"), MakeEightBitBmp(32, 24, 5));
  // A mod's palette of its own.
  std::vector<uint8_t> modPalette;
  for (int g = 0; g < 256; ++g) {
    // The cast keeps the low eight bits, so the second value wraps: for g = 100, 300 becomes 44.
    // The 256 triples make 768 bytes.
    modPalette.insert(modPalette.end(), {static_cast<uint8_t>(g), static_cast<uint8_t>(g * 3), static_cast<uint8_t>(255 - g)});
  }
  std::filesystem::create_directories(folder.Join("mod/gfx"));
  WriteFileBytes(folder.Join("mod/gfx/palette.lmp"), modPalette);
  std::string bin = HUESMITH_CONVERT_PATH;
  // Only the program's folder is kept; put first in PATH, it lets the examples call the converter
  // by its bare name.
  bin = bin.substr(0, bin.find_last_of('/'));
  for (std::size_t i = 0; i < examples.size(); ++i) {
    WriteFileBytes(folder.Join("example.sh"), std::vector<uint8_t>(examples[i].begin(), examples[i].end()));
    // With -e, bash stops at the first command that fails; without it only the last command's
    // status would count. The examples share one folder, so a later one may use what an earlier
    // one wrote.
    const std::string command = "cd " + folder.path + " && PATH=" + bin + ":$PATH bash -e example.sh > example.out 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << examples[i] << ReadFileText(folder.Join("example.out"));
  }
  // Checked once all examples have run, since an exit status of 0 alone does not show that the
  // files were written where the README says.
  for (const char* written : {"maps/textures.wad", "maps/grates.wad", "gfx/title.lmp", "back/lamp.bmp", "skins/player.png",
                              "mod/maps/textures.wad", "mod/palette.gpl", "sheets/WALL_0.PNG"}) {
    EXPECT_TRUE(FileExists(folder.Join(written))) << written;
  }
  EXPECT_EQ(ReadFileBytes(folder.Join("mod/gfx/colormap.lmp")).size(), 16384u);
}

}  // namespace
