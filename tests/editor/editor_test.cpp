// The editor end to end: the headless program in a fresh folder, driven by a
// key script, judged by its transcript, its exit status and its screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "bmp/bmp_writer.h"
#include "bmp/current_picture.h"
#include "core/brightness.h"
#include "editor/editor.h"
#include "editor/editor_state.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "pc/frame.h"
#include "pc/rom_font.h"
#include "pc/vga.h"
#include "tests/test_support.h"

namespace {

constexpr const char* kEngineLine = "Engine: Updating Palette";
constexpr const char* kGoodbye = "Thanx for using HUESMITH! Email to ";

// The game palette and the font as the program has them, for the expected screens.
void LoadTables() {
  static const bool loaded = [] {
    ResetProgramState();
    return true;
  }();
  (void)loaded;
}

// The test picture: 40 x 24 pixels unless said otherwise, over many palette
// entries, some of them game colours exactly and some between two game colours.
constexpr uint32_t kWidth = 40;
constexpr uint32_t kHeight = 24;

struct TestPicture {
  uint32_t width, height;
  std::vector<std::array<uint8_t, 3>> palette;  // blue, green, red
  std::vector<uint8_t> pixels;                  // top row first
};

TestPicture MakeTestPicture(uint32_t width = kWidth, uint32_t height = kHeight) {
  LoadTables();
  TestPicture picture{width, height, {}, {}};
  for (int i = 0; i < 256; ++i) {
    const auto& a = TheTables.ReferencePalette[static_cast<std::size_t>((i * 5) % 256)];
    const auto& b = TheTables.ReferencePalette[static_cast<std::size_t>((i * 11 + 3) % 256)];
    std::array<uint8_t, 3> colour{};
    for (int k = 0; k < 3; ++k) {
      colour[k] = static_cast<uint8_t>(i % 2 == 0 ? a[k] : (a[k] + b[k]) / 2);
    }
    picture.palette.push_back(colour);
  }
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) picture.pixels.push_back(static_cast<uint8_t>(x * 3 + y * 37));
  }
  return picture;
}

void WritePicture(const TempFolder& folder, const std::string& name, uint32_t width = kWidth,
                  uint32_t height = kHeight) {
  const TestPicture picture = MakeTestPicture(width, height);
  WriteFileBytes(folder.Join(name), MakeBmp(width, height, picture.palette, picture.pixels));
}

// What the editor screen should show: the selection, the selector and the brightness.
struct EditorLook {
  uint16_t markedRows;   // bit r set: row r marked
  uint16_t allowedRows;  // bit r set: the engine may use row r
  int selectorRow;
  bool combination;
  int brightness;
  std::string brightnessText;
  // False when the picture was drawn last, over the brightness field.
  bool fieldOnTop = true;
  uint32_t width = kWidth, height = kHeight;
};

constexpr uint16_t kStartupRows = 0x3FFF;  // rows 0 to 13
const EditorLook kEntryLook = {kStartupRows, kStartupRows, 0, false, 0, " 0  "};

// The game colour nearest to a picture colour after the brightness shift,
// among the allowed rows; the lowest index wins a tie.
uint8_t NearestGameColour(const std::array<uint8_t, 3>& colour, uint16_t allowedRows, int brightness) {
  int best = 765;
  int chosen = 0;
  for (int g = 0; g < 256; ++g) {
    if (!(allowedRows & (1u << (g / 16)))) continue;
    int sum = 0;
    for (int k = 0; k < 3; ++k) {
      sum += std::abs(TheTables.ReferencePalette[g][k] - ShiftedComponent(colour[k], brightness));
    }
    if (sum < best) {
      best = sum;
      chosen = g;
    }
  }
  return static_cast<uint8_t>(chosen);
}

// The 21 pixels of the S, P and F letters over the palette bar.
const std::vector<std::array<int, 2>> kLetterPixels = {
    {22, 196}, {23, 196}, {22, 197}, {23, 198}, {22, 199}, {23, 199},             // S
    {122, 196}, {123, 196}, {122, 197}, {124, 197}, {122, 198}, {123, 198}, {122, 199},  // P
    {282, 196}, {283, 196}, {284, 196}, {282, 197}, {282, 198}, {283, 198}, {282, 199},  // F
};

void PaintBar(std::vector<uint8_t>& screen, bool letters) {
  for (int y = 196; y < 200; ++y) {
    for (int r = 0; r < 16; ++r) {
      for (int i = 0; i < 16; ++i) screen[320 * y + 20 * r + 1 + i] = static_cast<uint8_t>(16 * r + i);
    }
  }
  if (!letters) return;
  for (const auto& [x, y] : kLetterPixels) screen[320 * y + x] = 13;
}

// Text in 8x8 cells: set bits in 15, clear bits in 16, as the busy mark and the field are drawn.
void PaintText(std::vector<uint8_t>& screen, int left, int top, const std::string& text) {
  for (std::size_t cell = 0; cell < text.size(); ++cell) {
    const auto& glyph = TheVga.RomFont[static_cast<uint8_t>(text[cell])];
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        screen[320 * (top + row) + left + 8 * static_cast<int>(cell) + column] =
            (glyph[row] & (0x80 >> column)) ? 15 : 16;
      }
    }
  }
}

std::vector<uint8_t> ExpectedEditorScreen(const EditorLook& look) {
  const TestPicture picture = MakeTestPicture(look.width, look.height);
  std::vector<uint8_t> screen(64000, 0);
  // The engine's busy mark, then the picture over it.
  PaintText(screen, 0, 0, "*");
  if (!look.fieldOnTop) PaintText(screen, 280, 5, look.brightnessText);
  for (uint32_t y = 0; y < std::min(look.height, 193u); ++y) {
    for (uint32_t x = 0; x < std::min(look.width, 320u); ++x) {
      const uint8_t index = picture.pixels[y * look.width + x];
      screen[320 * y + x] = NearestGameColour(picture.palette[index], look.allowedRows, look.brightness);
    }
  }
  if (look.fieldOnTop) PaintText(screen, 280, 5, look.brightnessText);
  for (int r = 0; r < 16; ++r) {
    const bool marked = look.markedRows & (1u << r);
    const bool selected = r == look.selectorRow;
    for (int y = 193; y <= 195; ++y) {
      for (int x = 20 * r + 1; x <= 20 * r + 16; ++x) {
        const bool onDash = y == 194 && x >= 20 * r + 6 && x <= 20 * r + 11;
        uint8_t colour = 0;
        if (selected) colour = look.combination ? 12 : 6;
        if (onDash && (marked || (selected && look.combination))) colour = 15;
        screen[320 * y + x] = colour;
      }
    }
  }
  PaintBar(screen, true);
  return screen;
}

// "" when the screens agree, else the number of differing pixels and the first few.
std::string ScreenDifferences(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
  if (actual.size() != expected.size()) return "screen of " + std::to_string(actual.size()) + " pixels";
  std::ostringstream report;
  int differing = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    if (++differing <= 5) {
      report << " (" << i % 320 << ", " << i / 320 << ") is " << int(actual[i]) << " not " << int(expected[i]) << ";";
    }
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ:" + report.str();
}

// The colour registers a graphics screenshot shows for the game palette.
void ExpectGamePalette(const IndexedShot& shot) {
  ASSERT_EQ(shot.palette.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    const auto& level = TheTables.ReferenceDacPalette[i];
    const std::array<uint8_t, 3> rgb = {static_cast<uint8_t>((255 * level[kRed] + 31) / 63),
                                        static_cast<uint8_t>((255 * level[kGreen] + 31) / 63),
                                        static_cast<uint8_t>((255 * level[kBlue] + 31) / 63)};
    ASSERT_EQ(shot.palette[i], rgb) << "colour register " << i;
  }
}

// Compares a screenshot of the editor with the screen it should show.
void ExpectEditorScreen(const TempFolder& folder, const std::string& shotName, const EditorLook& look) {
  const IndexedShot shot = ReadIndexedPng(folder.Join(shotName));
  EXPECT_EQ(ScreenDifferences(shot.pixels, ExpectedEditorScreen(look)), "") << shotName;
  ExpectGamePalette(shot);
}

class EditorRunTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadTables(); }

  RunResult Run(const std::vector<std::string>& pictures, const std::string& keys) {
    for (const auto& name : pictures) WritePicture(folder_, name);
    return RunHeadless(folder_.path, pictures, "OUT\n" + keys);
  }
  IndexedShot Shot(const std::string& name) { return ReadIndexedPng(folder_.Join(name)); }
  void ExpectScreen(const std::string& shotName, const EditorLook& look) {
    ExpectEditorScreen(folder_, shotName, look);
  }

  TempFolder folder_;
};

TEST_F(EditorRunTest, ScreensOfSelectorMovesModeSwitchAndPresets) {
  const RunResult run = Run({"PIC.BMP"},
                            "{SHOT entry.png} {SHOT space.png} {RIGHT}{SHOT right.png}{LEFT}{TAB}{SHOT tab.png}"
                            "{F8}{SHOT preset.png}{RIGHT}{SHOT move.png}{ESC}");
  ASSERT_EQ(run.status, 0) << run.errors;
  ExpectScreen("entry.png", kEntryLook);
  // SPACE unmarks the selector's row: its dash leaves the box.
  ExpectScreen("space.png", {kStartupRows & ~1, kStartupRows & ~1, 0, false, 0, " 0  "});
  ExpectScreen("right.png", {kStartupRows, kStartupRows, 1, false, 0, " 0  "});
  // Combination mode starts with nothing marked and previews the selector's row.
  ExpectScreen("tab.png", {0, 0x0001, 0, true, 0, " 0  "});
  // F8 marks the pants row; the selector's row stays previewed.
  ExpectScreen("preset.png", {0x0040, 0x0041, 0, true, 0, " 0  "});
  // Leaving the unmarked row 0 ends its preview; row 1 is previewed now.
  ExpectScreen("move.png", {0x0040, 0x0042, 1, true, 0, " 0  "});
}

TEST_F(EditorRunTest, SelectorWrapsAroundAndSpaceInCombinationModeEndsThePreviewAtOnce) {
  std::string sixteenRights;
  for (int i = 0; i < 16; ++i) sixteenRights += "{RIGHT}";
  const RunResult run = Run({"PIC.BMP"}, "{LEFT}{SHOT left.png}" + sixteenRights +
                                             "{SHOT round.png}{TAB} {RIGHT} {SHOT both.png} {SHOT cleared.png}{ESC}");
  ASSERT_EQ(run.status, 0) << run.errors;
  // LeftArrow on row 0 goes to row 15; sixteen RightArrows come back to it.
  ExpectScreen("left.png", {kStartupRows, kStartupRows, 15, false, 0, " 0  "});
  ExpectScreen("round.png", {kStartupRows, kStartupRows, 15, false, 0, " 0  "});
  // Rows 15 and 0 marked in combination mode, the selector on row 0.
  ExpectScreen("both.png", {0x8001, 0x8001, 0, true, 0, " 0  "});
  // Unmarking the selector's row forbids it although the selector stays there.
  ExpectScreen("cleared.png", {0x8000, 0x8000, 0, true, 0, " 0  "});
}

TEST_F(EditorRunTest, UntouchedViewShowsThePicturesOwnIndicesAndPalette) {
  const RunResult run = Run({"PIC.BMP"}, "{DOWN}{DOWN}O{SHOT untouched.png}{F5}{SHOT back.png}{ESC}");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(CountOf(run.output, kEngineLine), 3) << "neither the view nor its end runs the engine";

  const TestPicture picture = MakeTestPicture();
  std::vector<uint8_t> expected(64000, 0);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) expected[320 * y + x] = picture.pixels[y * kWidth + x];
  }
  PaintBar(expected, false);
  const IndexedShot untouched = Shot("untouched.png");
  EXPECT_EQ(ScreenDifferences(untouched.pixels, expected), "");
  ASSERT_EQ(untouched.palette.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    const auto& own = picture.palette[i];
    const std::array<uint8_t, 3> rgb = {static_cast<uint8_t>((255 * DacLevel(own[kRed]) + 31) / 63),
                                        static_cast<uint8_t>((255 * DacLevel(own[kGreen]) + 31) / 63),
                                        static_cast<uint8_t>((255 * DacLevel(own[kBlue]) + 31) / 63)};
    ASSERT_EQ(untouched.palette[i], rgb) << "colour register " << i;
  }
  // The key that ends the view (F5 here) does nothing else.
  ExpectScreen("back.png", {kStartupRows, kStartupRows, 0, false, -10, "-10 "});
}

TEST_F(EditorRunTest, HelpScreenListsTheKeysAndTheEditorComesBack) {
  const RunResult run =
      Run({"PIC.BMP"}, "{UP}{F1}{TEXT help.txt}{SHOT help.png}{DEL}{SHOT after.png}{ESC}");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(CountOf(run.output, kEngineLine), 3) << "the rebuilt screen runs the engine once more";

  const std::vector<std::string> lines = {
      "F1         - Help",
      "TAB        - toggle between 'normal' and 'combination' edit mode",
      "             settings of 'normal' mode will be remembered",
      "O          - view original bitmap (with original palette)",
      "S          - save edited bitmap (save up to 36 versions from '_0' to '_Z')",
      "ENTER      - edit next bitmap (if there is more), else exit",
      "ESC        - exit (nothing will be saved automatically)",
      "RightArrow - move palette selector to the right",
      "LeftArrow  - move palette selector to the left",
      "SPACE      - Include/exclude (select/deselect) color at palette selector",
      "DEL        - delete all markers",
      "F5         - preset: all colors exept fullbright colors (e.g. for textures)",
      "F6         - preset: all colors exept fullbright, shirt and pants colors",
      "             (e.g. for skins)",
      "F7         - preset: only shirt color",
      "F8         - preset: only pants color",
      "F9         - preset: only fire fullbright color",
      "UpArrow    - increase brightness",
      "DownArrow  - decrease brightness",
      "0 (zero)   - reset brightness to zero",
      "",
      "PLEASE READ HUESMITH.TXT FOR MORE INFO!",
      "",
      "PRESS ANY KEY!",
      "",
  };
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  EXPECT_EQ(ReadFileText(folder_.Join("help.txt")), text);

  // Line 22 alone is red on black; the others are light grey on black.
  uint32_t width = 0, height = 0;
  const std::vector<uint32_t> pixels = ReadRgbPng(folder_.Join("help.png"), width, height);
  ASSERT_EQ(width, 720u);
  ASSERT_EQ(height, 400u);
  for (int line = 1; line <= 24; ++line) {
    if (lines[line - 1].empty()) continue;
    bool sawInk = false;
    for (int y = 16 * (line - 1); y < 16 * line; ++y) {
      for (int x = 0; x < 720; ++x) {
        const uint32_t p = pixels[static_cast<std::size_t>(y) * 720 + x];
        if (p == 0) continue;
        sawInk = true;
        const uint32_t red = p >> 16, green = (p >> 8) & 255, blue = p & 255;
        if (line == 22) {
          ASSERT_TRUE(red > 0 && green == 0 && blue == 0) << "line 22 at " << x << ", " << y;
        } else {
          ASSERT_TRUE(red > 0 && red == green && green == blue) << "line " << line << " at " << x << ", " << y;
        }
      }
    }
    EXPECT_TRUE(sawInk) << "line " << line;
  }
  // The key that ends the help screen (DEL here) is consumed there; the
  // editor comes back with its selection and brightness.
  ExpectScreen("after.png", {kStartupRows, kStartupRows, 0, false, 5, " 5  "});
}

TEST_F(EditorRunTest, OnlyCommandsThatChangeTheMappingRunTheEngine) {
  struct Case {
    const char* keys;
    int engineRuns;  // the run on entry included
  };
  const Case cases[] = {
      {"", 1},
      {"{RIGHT}{LEFT}{LEFT}", 1},
      {"Oxoq", 1},
      {"Ss", 1},
      {"{F2}{F3}{F4}{F10}{HOME}xq", 1},
      {"{UP}{DOWN}0", 4},
      {" ", 2},
      {"{DEL}{F5}{F6}{F7}{F8}{F9}", 7},
      {"{TAB}{RIGHT}{LEFT}{TAB}", 5},
      {"{F1}x", 2},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    WritePicture(folder, "PIC.BMP");
    const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, std::string("OUT\n") + c.keys + "{ESC}");
    EXPECT_EQ(run.status, 0) << c.keys << ": " << run.errors;
    EXPECT_EQ(CountOf(run.output, kEngineLine), c.engineRuns) << c.keys;
    EXPECT_EQ(CountOf(run.output, kGoodbye), 1) << c.keys;
  }
}

TEST_F(EditorRunTest, SavesWriteSuccessiveVersionsAndLeaveTheScreenAsItWas) {
  const RunResult run = Run({"PICTURE.BMP"}, "s{F9}S{SHOT saved.png}{ESC}");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(FileExists(folder_.Join("OUT/PICTUR_0.BMP")));
  EXPECT_TRUE(FileExists(folder_.Join("OUT/PICTUR_1.BMP")));
  EXPECT_FALSE(FileExists(folder_.Join("OUT/PICTUR_2.BMP")));
  ExpectScreen("saved.png", {0x4000, 0x4000, 0, false, 0, " 0  "});
}

TEST_F(EditorRunTest, BrightnessStopsAtWhatItsFieldCanShow) {
  std::string keys;
  for (int i = 0; i < 200; ++i) keys += "{UP}";
  const RunResult run = Run({"PIC.BMP"}, keys + "{SHOT top.png}{DOWN}{SHOT below.png}{ESC}");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(CountOf(run.output, kEngineLine), 202) << "an UpArrow at the bound still runs the engine";
  ExpectScreen("top.png", {kStartupRows, kStartupRows, 0, false, 995, " 995"});
  ExpectScreen("below.png", {kStartupRows, kStartupRows, 0, false, 990, " 990"});
}

TEST_F(EditorRunTest, SelectionAndModeCarryOverToTheNextPictureButBrightnessDoesNot) {
  struct Case {
    const char* firstPictureKeys;
    EditorLook second;  // the second picture on entry, in combination mode
  };
  const Case cases[] = {
      // The row marked in combination mode is kept, and the selector, back on
      // row 0, previews it.
      {"{TAB} {UP}{UP}", {0x0001, 0x0001, 0, true, 0, " 0  "}},
      // ENTER ends the preview of row 3; the next picture previews row 0 alone.
      {"{TAB}{RIGHT}{RIGHT}{RIGHT}", {0, 0x0001, 0, true, 0, " 0  "}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    for (const char* name : {"ONE.BMP", "TWO.BMP"}) WritePicture(folder, name);
    const RunResult run = RunHeadless(folder.path, {"ONE.BMP", "TWO.BMP"},
                                      std::string("OUT\n") + c.firstPictureKeys +
                                          "\n{SHOT two.png}{TAB}{SHOT normal.png}{ESC}");
    ASSERT_EQ(run.status, 0) << run.errors;
    SCOPED_TRACE(c.firstPictureKeys);
    ExpectEditorScreen(folder, "two.png", c.second);
    // The normal-mode markers saved at the first picture's TAB come back.
    ExpectEditorScreen(folder, "normal.png", kEntryLook);
  }
}

TEST_F(EditorRunTest, PicturesThatMeetTheBusyMarkOrTheBrightnessField) {
  // A picture narrower and lower than 8 pixels leaves part of the busy mark.
  {
    TempFolder folder;
    WritePicture(folder, "TINY.BMP", 5, 3);
    const RunResult run = RunHeadless(folder.path, {"TINY.BMP"}, "OUT\n{SHOT tiny.png}{ESC}");
    ASSERT_EQ(run.status, 0) << run.errors;
    EditorLook look = kEntryLook;
    look.width = 5;
    look.height = 3;
    ExpectEditorScreen(folder, "tiny.png", look);
  }
  // A picture wider than 280 pixels: SPACE and S draw it over the field,
  // the brightness keys write the field again.
  TempFolder folder;
  WritePicture(folder, "WIDE.BMP", 300, 20);
  const RunResult run = RunHeadless(folder.path, {"WIDE.BMP"},
                                    "OUT\n{SHOT entry.png} {SHOT space.png}S{SHOT save.png}{UP}{SHOT up.png}{ESC}");
  ASSERT_EQ(run.status, 0) << run.errors;
  const uint16_t unmarked = kStartupRows & ~1;
  ExpectEditorScreen(folder, "entry.png", {kStartupRows, kStartupRows, 0, false, 0, " 0  ", true, 300, 20});
  ExpectEditorScreen(folder, "space.png", {unmarked, unmarked, 0, false, 0, " 0  ", false, 300, 20});
  ExpectEditorScreen(folder, "save.png", {unmarked, unmarked, 0, false, 0, " 0  ", false, 300, 20});
  ExpectEditorScreen(folder, "up.png", {unmarked, unmarked, 0, false, 5, " 5  ", true, 300, 20});
}

TEST_F(EditorRunTest, EscEndsTheRunAfterThePictureAndEnterGoesOn) {
  struct Case {
    std::vector<std::string> pictures;
    std::string keys;
    int announced;
  };
  const Case cases[] = {
      {{"P1.BMP", "P2.BMP", "P3.BMP", "P4.BMP", "P5.BMP"}, "\n{ESC}", 2},
      {{"P1.BMP", "P2.BMP"}, "\n\n", 2},
      {{"P1.BMP"}, "{ESC}", 1},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    for (const auto& name : c.pictures) WritePicture(folder, name);
    const RunResult run = RunHeadless(folder.path, c.pictures, "OUT\n" + c.keys);
    EXPECT_EQ(run.status, 0) << c.keys << ": " << run.errors;
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
      const bool read = static_cast<int>(i) < c.announced;
      EXPECT_EQ(CountOf(run.output, "Analyse: Analysing " + c.pictures[i]), read ? 1 : 0) << c.pictures[i];
    }
    EXPECT_EQ(CountOf(run.output, kEngineLine), c.announced);
    const std::size_t goodbye = run.output.rfind(kGoodbye);
    ASSERT_NE(goodbye, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n', goodbye), run.output.size() - 1) << "the goodbye line is the last";
    EXPECT_TRUE(std::filesystem::is_empty(folder.Join("OUT"))) << "nothing is saved without S";
  }
}

// The window title, in process: the editor runs on a picture in memory with
// a key script loaded into the headless keyboard.
class EditorCaptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    char* here = getcwd(nullptr, 0);
    ASSERT_NE(here, nullptr);
    startDirectory_ = here;
    std::free(here);
    ASSERT_EQ(chdir(folder_.path.c_str()), 0);
    std::filesystem::create_directory(folder_.Join("OUT"));
    TheJob.OutputFolder = "OUT";
    TheJob.CurrentPicture = "PICTURE.BMP";
    Picture& picture = TheJob.CurrentPictureData;
    picture.width = 8;
    picture.height = 8;
    picture.pixels.assign(81, 3);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(startDirectory_.c_str()), 0);
    ResetProgramState();
  }

  // Runs the editor on the keys, which must end it, and returns the window title left.
  std::string CaptionAfter(const std::string& keys) {
    TypeKeys(keys);
    WindowCaption.clear();
    RunEditor();
    return WindowCaption;
  }

  std::string startDirectory_;
  TempFolder folder_;
};

TEST_F(EditorCaptionTest, TitleNamesPictureModeBrightnessAndTheVersionJustSaved) {
  struct Case {
    const char* keys;
    const char* caption;
  };
  const Case cases[] = {
      {"{ESC}", "PICTURE.BMP - normal mode - brightness 0"},
      {"{UP}{UP}{UP}{TAB}{ESC}", "PICTURE.BMP - combination mode - brightness 15"},
      {"{DOWN}{DOWN}{ESC}", "PICTURE.BMP - normal mode - brightness -10"},
      {"S{ESC}", "PICTURE.BMP - normal mode - brightness 0 - saved PICTUR_1.BMP"},
      {"S{RIGHT}{ESC}", "PICTURE.BMP - normal mode - brightness 0"},
      {"O{F1}{ESC}", "PICTURE.BMP - normal mode - brightness 0"},
  };
  // The first save of the table finds PICTUR_0.BMP there already.
  WriteFileBytes(folder_.Join("OUT/PICTUR_0.BMP"), {1});
  for (const Case& c : cases) {
    ResetEditorMode();
    TheSelection.Brightness = 0;
    EXPECT_EQ(CaptionAfter(c.keys), c.caption) << c.keys;
  }

  const std::string versions = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (char version : versions) WriteFileBytes(folder_.Join(std::string("OUT/PICTUR_") + version + ".BMP"), {1});
  EXPECT_EQ(CaptionAfter("S{ESC}"), "PICTURE.BMP - normal mode - brightness 0 - all 36 versions exist, nothing saved");
}

}  // namespace
