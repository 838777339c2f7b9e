// The text screens as a user sees them: the title, the folder dialog, the
// help screen, an error report and the goodbye, each compared whole with a
// reference screenshot that was looked at; and every character the program
// prints on its screens drawn by a glyph of the text font.
//
// Each run also leaves its screenshot in the build's tests/app/text_screens
// folder. After a change meant to alter a screen, look at those and copy the
// ones that are right over the references in tests/app/text_screens.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/text_font.h"
#include "tests/test_support.h"

namespace {

const std::string kReferenceFolder = HUESMITH_TEXT_SCREENS_REFERENCES;
const std::string kOutputFolder = HUESMITH_TEXT_SCREENS_OUTPUT;

std::vector<uint8_t> SmallPicture() {
  std::vector<std::array<uint8_t, 3>> palette;
  for (int i = 0; i < 256; ++i) {
    palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)});
  }
  return MakeBmp(6, 4, palette, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
}

// Compares a screenshot whole, pixel for pixel, with its reference, and keeps
// it in the build for a look.
void ExpectScreenAsReference(const std::string& shot, const std::string& name) {
  ASSERT_TRUE(FileExists(shot)) << name << ": no screenshot";
  std::filesystem::create_directories(kOutputFolder);
  std::filesystem::copy_file(shot, kOutputFolder + "/" + name, std::filesystem::copy_options::overwrite_existing);
  uint32_t width = 0, height = 0, referenceWidth = 0, referenceHeight = 0;
  const std::vector<uint32_t> pixels = ReadRgbPng(shot, width, height);
  const std::vector<uint32_t> reference = ReadRgbPng(kReferenceFolder + "/" + name, referenceWidth, referenceHeight);
  ASSERT_EQ(width, 720u);
  ASSERT_EQ(height, 400u);
  ASSERT_EQ(referenceWidth, width);
  ASSERT_EQ(referenceHeight, height);
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] != reference[i] && differing++ == 0) first = i;
  }
  EXPECT_EQ(differing, 0u) << name << ": first difference in text row " << first / width / 16 + 1 << ", column "
                           << first % width / 9 + 1 << "; the screen as drawn now is " << kOutputFolder << "/" << name;
}

// One screen: the key script takes its screenshot where it says {SHOT}.
struct ScreenCase {
  const char* name;  // the screenshot and its reference
  std::vector<std::string> words;
  std::string keys;
  int status;
  std::string_view transcribed;  // a part of the transcript that shows the run got there
  bool inRoot;                   // run in the root folder rather than the fresh one
};
const ScreenCase kScreens[] = {
    {"title.png", {"PIC.BMP"}, "{SHOT}\n", 2, "Please enter the directory name", false},
    // The menu shows the current folder's path; the root is the one folder
    // whose path is the same on every machine, and USR exists there. N asks
    // again, and the answer holds characters of the code page's upper half as
    // a user may type them. Esc erases it and Enter alone cancels: nothing is
    // written.
    {"dialog.png",
     {"PIC.BMP"},
     "usr\nxn\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB \x82t\x82 \x9C\xAB\xE1{SHOT}{ESC}\n",
     2,
     "//USR already exists!",
     true},
    {"help.png", {"PIC.BMP"}, "OUT\n{F1}{SHOT} {ESC}", 0, "Engine: Updating Palette", false},
    // Named with its folder, the picture is shown as named, without the
    // current folder's path in front.
    {"error.png", {"SUB/CUT.BMP"}, "OUT\n{SHOT}", 1, "Error: # 5  in Area # 30 ", false},
    {"goodbye.png", {"PIC.BMP"}, "OUT\n{ESC}{SHOT}", 0, "Thanx for using HUESMITH!", false},
};

TEST(TextScreensTest, TitleDialogHelpErrorReportAndGoodbyeLookAsTheirReferences) {
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFileBytes(folder.Join("PIC.BMP"), SmallPicture());
    std::filesystem::create_directory(folder.Join("SUB"));
    std::vector<uint8_t> cut = SmallPicture();
    cut.resize(30);  // the header cut short
    WriteFileBytes(folder.Join("SUB/CUT.BMP"), cut);
    std::string keys = c.keys;
    keys.replace(keys.find("{SHOT}"), 6, "{SHOT " + folder.Join(c.name) + "}");
    RunOptions options;
    if (c.inRoot) options.workingFolder = "/";
    const RunResult run = RunHeadless(folder.path, c.words, keys, options);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.output.find(c.transcribed), std::string::npos) << run.output;
    ExpectScreenAsReference(folder.Join(c.name), c.name);
  }
}

// Runs the program through every kind of screen it has and gathers each
// character it printed: its transcripts and the text rows of its screens.
std::set<unsigned char> PrintedCharacters() {
  std::set<unsigned char> seen;
  const auto take = [&seen](const std::string& text) {
    for (const char c : text) {
      if (c != '\n') seen.insert(static_cast<unsigned char>(c));
    }
  };

  // Nothing to do: the usage text.
  {
    TempFolder folder;
    const RunResult run = RunHeadless(folder.path, {}, "{TEXT usage.txt}");
    EXPECT_EQ(run.status, 2) << run.errors;
    take(run.output);
    take(ReadFileText(folder.Join("usage.txt")));
  }
  // More names than the list holds, then the dialog cancelled.
  {
    TempFolder folder;
    const RunResult run = RunHeadless(folder.path, std::vector<std::string>(256, "P.BMP"), "\n");
    EXPECT_EQ(run.status, 2) << run.errors;
    take(run.output);
  }
  // The dialog's menu, another name, a folder cleared; every refusal; a
  // picture cut short in its pixels and one too long, each saved and the help
  // screen shown; then a header cut short and its error report.
  {
    TempFolder folder;
    std::filesystem::create_directories(folder.Join("OUT"));
    WriteFileBytes(folder.Join("OUT/OLD.BMP"), SmallPicture());
    std::vector<uint8_t> big = SmallPicture(), deep = SmallPicture(), shortened = SmallPicture(),
                         longer = SmallPicture(), cut = SmallPicture();
    big[18] = 0x90, big[19] = 0x01;  // width 400
    deep[28] = 24;
    shortened.resize(shortened.size() - 5);
    longer.resize(longer.size() + 7, 0);
    cut.resize(30);
    std::filesystem::create_directory(folder.Join("SUB"));
    WriteFileBytes(folder.Join("BIG.BMP"), big);
    WriteFileBytes(folder.Join("DEEP.BMP"), deep);
    WriteFileBytes(folder.Join("SHORT.BMP"), shortened);
    WriteFileBytes(folder.Join("LONG.BMP"), longer);
    WriteFileBytes(folder.Join("SUB/CUT.BMP"), cut);
    const RunResult run =
        RunHeadless(folder.path, {"MISSING.BMP", "BIG.BMP", "DEEP.BMP", "SHORT.BMP", "LONG.BMP", "SUB/CUT.BMP"},
                    "out\nn{TEXT menu.txt}out\nd{TEXT missing.txt} {TEXT big.txt} {TEXT deep.txt} "
                    "S{F1}{TEXT help.txt} \nS\n{TEXT error.txt}");
    EXPECT_EQ(run.status, 1) << run.errors;
    take(run.output);
    for (const char* dump : {"menu.txt", "missing.txt", "big.txt", "deep.txt", "help.txt", "error.txt"}) {
      take(ReadFileText(folder.Join(dump)));
    }
  }
  // A folder added to that holds every version already, then the goodbye.
  {
    TempFolder folder;
    std::filesystem::create_directories(folder.Join("OUT"));
    WriteFileBytes(folder.Join("PIC.BMP"), SmallPicture());
    for (const char version : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
      WriteFileBytes(folder.Join(std::string("OUT/PIC_") + version + ".BMP"), {});
    }
    const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, "OUT\naS{ESC}{TEXT goodbye.txt}");
    EXPECT_EQ(run.status, 0) << run.errors;
    take(run.output);
    take(ReadFileText(folder.Join("goodbye.txt")));
  }
  return seen;
}

TEST(TextScreensTest, EveryCharacterTheProgramPrintsHasAGlyph) {
  const std::set<unsigned char> printed = PrintedCharacters();
  // The runs reached their screens: letters of both cases, digits, and the
  // punctuation of the messages.
  for (const unsigned char expected : std::string("AZaz09.:!()[]/<>#'-,=\\")) {
    EXPECT_TRUE(printed.count(expected)) << "no " << expected << " printed";
  }
  for (const unsigned char c : printed) {
    bool ink = false;
    for (const uint8_t bits : TextFont[c]) ink = ink || bits != 0;
    // Messages are plain ASCII, so that they read the same on every screen.
    EXPECT_TRUE(c >= 32 && c <= 126) << "character code " << int{c} << " printed";
    EXPECT_EQ(ink, c != ' ') << "character code " << int{c} << " ('" << c << "')";
  }
}

}  // namespace
