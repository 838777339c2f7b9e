// The program's run from start to end: the command line, the directory scan,
// the lines that announce them, the picture loop and the ways out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_flow.h"
#include "bmp/bmp_reader.h"
#include "tests/test_support.h"

namespace {

const std::string kTitleRow = " QUAKE HUESMITH V1.0" + std::string(60, ' ');
// The title fills row 1, so the cursor wraps to row 2 and the line end leaves it empty.
const std::string kTitleLines = kTitleRow + "\n\n";
const std::string kDialogOpening =
    "Please enter the directory name for the new BMP's (max 8 chars).\n"
    "(press <ENTER> to cancel)\n>";
const std::string kGoodbye = "\nThanx for using HUESMITH! Email to huesmith@example.org\n";

// P1.BMP, P2.BMP, ...: appended piece by piece, since GCC 12 at -O3 warns
// falsely (-Wrestrict) about a literal + std::string.
std::string NumberedName(int i) {
  std::string name = "P";
  name += std::to_string(i);
  name += ".BMP";
  return name;
}

// The folder as the program sees it as its current directory.
std::string RealPath(const std::string& path) { return std::filesystem::canonical(path).string(); }

// A small valid picture of the given size.
std::vector<uint8_t> Picture(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 7);
  return MakeBmp(width, height, {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0},
                                 {40, 80, 120}, {200, 100, 50}},
                 pixels);
}

// The picture names the reader announced, in order.
std::vector<std::string> Announced(const std::string& transcript) {
  const std::string prefix = "Analyse: Analysing ";
  std::vector<std::string> names;
  std::istringstream lines(transcript);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(prefix)) names.push_back(line.substr(prefix.size()));
  }
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string WithoutTrailingBlanks(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// ---------------------------------------------------------------------------
// The command line, in process.

class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    TheRun.PictureList.fill("");
    TheRun.PictureCount = 0;
    TheRun.PicturesLeftOut = 0;
    TheJob.CrazyMode = false;
  }
  std::vector<std::string> Listed() const {
    const auto first = TheRun.PictureList.begin() + 1;
    return std::vector<std::string>(first, first + TheRun.PictureCount);
  }
};

struct CommandLineCase {
  std::vector<std::string> words;
  std::vector<std::string> names;
  bool crazy;
};

TEST_F(CommandLineTest, WordsBecomeUpperCaseNamesInOrder) {
  const CommandLineCase cases[] = {
      {{}, {}, false},
      {{"pic.bmp"}, {"PIC.BMP"}, false},
      {{"a.bmp", "b.BMP"}, {"A.BMP", "B.BMP"}, false},
      {{"x.bmp2", "readme", "bmp", "a.bm", ""}, {}, false},
      {{"C:\\PICS\\picture.bmp", "sub/two.bmp"}, {"C:\\PICS\\PICTURE.BMP", "SUB/TWO.BMP"}, false},
      {{"same.bmp", "same.bmp"}, {"SAME.BMP", "SAME.BMP"}, false},
      {{".bmp"}, {".BMP"}, false},
      // Each host argument is one word, whatever blanks or tabs it holds.
      {{"my tile.bmp"}, {"MY TILE.BMP"}, false},
      {{"a.bmp b.bmp"}, {"A.BMP B.BMP"}, false},
      {{" a.bmp "}, {}, false},
      {{"a.bmp\tb.bmp"}, {"A.BMP\tB.BMP"}, false},
      {{"-crazy x.bmp"}, {"-CRAZY X.BMP"}, false},
      {{"-crazy"}, {}, true},
      {{"-Crazy", "pic.bmp"}, {"PIC.BMP"}, true},
      {{"-crazy.bmp", "--crazy", "-crazyx"}, {"-CRAZY.BMP"}, false},
      // Only ASCII letters change case.
      {{"\xe4pfel.bmp"}, {"\xe4PFEL.BMP"}, false},
  };
  for (const CommandLineCase& c : cases) {
    SetUp();
    ParseCommandLine(c.words);
    const std::string shown = testing::PrintToString(c.words);
    EXPECT_EQ(Listed(), c.names) << "words: " << shown;
    EXPECT_EQ(TheJob.CrazyMode, c.crazy) << "words: " << shown;
    EXPECT_EQ(TheRun.PicturesLeftOut, 0) << "words: " << shown;
  }
}

TEST_F(CommandLineTest, NamesBeyondTheListsCapacityAreCountedNotStored) {
  std::vector<std::string> words;
  for (int i = 1; i <= 300; ++i) words.push_back(NumberedName(i));
  ParseCommandLine(words);
  EXPECT_EQ(TheRun.PictureCount, 255);
  EXPECT_EQ(TheRun.PicturesLeftOut, 45);
  EXPECT_EQ(TheRun.PictureList[1], "P1.BMP");
  EXPECT_EQ(TheRun.PictureList[255], "P255.BMP");
}

// --help, -h and --version are answered before anything else, wherever
// they stand: no key script is read (this one would be refused), no picture
// announced, nothing written.
TEST(HostOptionsTest, HelpAndVersionAnswerBeforeAnythingElse) {
  struct Case {
    std::vector<std::string> words;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: huesmith-headless [-crazy] [PICTURE.BMP ...] < SCRIPT"},
      {{"PIC.BMP", "-h"}, "Usage: huesmith-headless [-crazy] [PICTURE.BMP ...] < SCRIPT"},
      {{"-crazy", "--version"}, "huesmith-headless " HUESMITH_VERSION},
      // The first of them counts.
      {{"--version", "--help"}, "huesmith-headless " HUESMITH_VERSION},
      {{"x", "-h", "--version"}, "Usage: huesmith-headless [-crazy] [PICTURE.BMP ...] < SCRIPT"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    WriteFileBytes(folder.Join("PIC.BMP"), Picture(4, 4));
    const RunResult run = RunHeadless(folder.path, c.words, "OUT\n{NOSUCHKEY}");
    const std::string shown = testing::PrintToString(c.words);
    EXPECT_EQ(run.status, 0) << shown;
    EXPECT_EQ(run.errors, "") << shown;
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), c.firstLine) << shown;
    EXPECT_EQ(run.output.find("QUAKE HUESMITH"), std::string::npos) << shown;
    EXPECT_FALSE(FileExists(folder.Join("OUT"))) << shown;
  }
}

// Other words that look like options are words as before: ignored.
TEST(HostOptionsTest, OtherDashedWordsAreIgnoredAsBefore) {
  TempFolder folder;
  const RunResult run = RunHeadless(folder.path, {"--helpme", "-H", "--", "-version"}, "");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("Terminated..."), std::string::npos);
}

// A name with a blank is one name, and a UTF-8 name keeps whole characters in
// its six-byte base: ABCDE and the two bytes of u-umlaut give ABCDE.
TEST(ProgramFlowTest, HostArgumentsStayWholeAndUtf8BasesStayValid) {
  TempFolder folder;
  WriteFileBytes(folder.Join("my tile.BMP"), Picture(4, 4));
  WriteFileBytes(folder.Join("abcde\xc3\xbc.BMP"), Picture(5, 3));
  const RunResult run = RunHeadless(folder.path, {"my tile.BMP", "abcde\xc3\xbc.BMP"}, "OUT\nS\nS\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Announced(run.output), (std::vector<std::string>{"MY TILE.BMP", "ABCDE\xc3\xbc.BMP"}));
  std::vector<std::string> saved;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Join("OUT"))) {
    saved.push_back(entry.path().filename().string());
  }
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"ABCDE_0.BMP", "MY TIL_0.BMP"}));
  EXPECT_EQ(CountOf(run.output, "NewFile: NewFileLength ="), 2);
}

// ---------------------------------------------------------------------------
// The whole program, headless.

TEST(ProgramFlowTest, EmptyFolderShowsUsageAndStops) {
  TempFolder folder;
  const RunResult run = RunHeadless(folder.path, {}, "");
  EXPECT_EQ(run.output, kTitleLines + "DirCheck: 0 BMP-File(s) Detected in " + RealPath(folder.path) +
                            "\n\n"
                            "Put your BMP files into the same directory as HUESMITH\n"
                            "or mention them in the command line like this:\n\n"
                            " HUESMITH PICTURE.BMP or\n\n"
                            " HUESMITH C:\\PICS\\PICTURE.BMP\n\n"
                            "Terminated...\n");
  EXPECT_EQ(run.status, 2);
}

// Each piece of a line is placed on its own: a folder too long for the rest
// of the line but short enough for a whole one starts on the next line, and
// so does a picture name after "Analyse: Analysing ".
TEST(ProgramFlowTest, ALongFolderOrNameMovesToTheNextLineWhole) {
  TempFolder folder;
  std::string inner = folder.Join("deep");
  while (RealPath(folder.path).size() + (inner.size() - folder.path.size()) < 60) inner += "x";
  ASSERT_TRUE(std::filesystem::create_directory(inner));
  const std::string directory = RealPath(inner);
  ASSERT_GT(directory.size(), 80u - 36u);
  ASSERT_LE(directory.size(), 80u);

  const RunResult empty = RunHeadless(inner, {}, "");
  EXPECT_TRUE(empty.output.starts_with(kTitleLines + "DirCheck: 0 BMP-File(s) Detected in \n" + directory +
                                       "\n\n"))
      << empty.output;

  const std::string longName = std::string(70, 'N') + ".BMP";
  const RunResult missing = RunHeadless(inner, {longName}, "OUT\n ");
  EXPECT_NE(missing.output.find("Analyse: Analysing \n" + longName + "\n"), std::string::npos) << missing.output;
}

TEST(ProgramFlowTest, CommandLineNamesAreProcessedInOrderWithDuplicates) {
  TempFolder folder;
  // Wider than 320: only accepted because -crazy is on the command line.
  WriteFileBytes(folder.Join("wide.bmp"), Picture(321, 4));
  const std::string dir = RealPath(folder.path);
  // The editor takes ENTER for each WIDE.BMP; each refusal takes one key.
  const RunResult run = RunHeadless(
      folder.path, {"wide.bmp", "x.bmp2", "readme", ".bmp", "-crazy", "WIDE.BMP", "gone.bmp"}, "OUT\n\nx\ny");
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_TRUE(run.output.starts_with(kTitleLines +
                                     "Init: 4 BMP-File(s) Detected in the command line\n\n"
                                     "DirCheck:" + kDialogOpening))
      << run.output;
  EXPECT_EQ(Announced(run.output), (std::vector<std::string>{"WIDE.BMP", ".BMP", "WIDE.BMP", "GONE.BMP"}));
  // The name ".BMP" is hidden on the host, so the reader does not find it.
  EXPECT_NE(run.output.find(dir + "/.BMP does not exist!"), std::string::npos);
  EXPECT_NE(run.output.find(dir + "/GONE.BMP does not exist!"), std::string::npos);
  EXPECT_EQ(CountOf(run.output, "PRESS ANY KEY..."), 2);
  // All pictures done, the last one refused: the goodbye follows.
  EXPECT_TRUE(run.output.ends_with("PRESS ANY KEY...\n" + kGoodbye)) << run.output;
}

TEST(ProgramFlowTest, WithoutNamesTheFolderIsScannedEvenInCrazyMode) {
  TempFolder folder;
  WriteFileBytes(folder.Join("wide.bmp"), Picture(321, 4));
  WriteFileBytes(folder.Join("B.BMP"), Picture(4, 4));
  WriteFileBytes(folder.Join("c.Bmp"), Picture(5, 3));
  WriteFileBytes(folder.Join("d.bmp2"), Picture(4, 4));
  WriteFileBytes(folder.Join(".hidden.bmp"), Picture(4, 4));
  mkdir(folder.Join("SUB.BMP").c_str(), 0755);
  const RunResult run = RunHeadless(folder.path, {"-crazy"}, "OUT\n\n\n\n");
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_TRUE(run.output.starts_with(kTitleLines + "DirCheck: 3 BMP-File(s) Detected in " +
                                     RealPath(folder.path) + "\n\n" + kDialogOpening))
      << run.output;
  std::vector<std::string> names = Announced(run.output);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.BMP", "C.BMP", "WIDE.BMP"}));
  EXPECT_EQ(CountOf(run.output, "PRESS ANY KEY..."), 0);
  EXPECT_TRUE(run.output.ends_with(kGoodbye));
}

// Two files whose names differ only in case: the scan shows both in upper
// case, and each is read by its own name on disk, so each is converted once.
TEST(ProgramFlowTest, NamesDifferingOnlyInCaseAreEachConvertedOnce) {
  TempFolder folder;
  WriteFileBytes(folder.Join("a.bmp"), Picture(2, 2));
  WriteFileBytes(folder.Join("A.BMP"), Picture(3, 3));
  const RunResult run = RunHeadless(folder.path, {}, "OUT\nS\nS{ESC}");
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(Announced(run.output), (std::vector<std::string>{"A.BMP", "A.BMP"}));
  // One version of each: 2 and 3 pixels wide, each row padded to 4 bytes.
  std::vector<std::size_t> sizes = {ReadFileBytes(folder.Join("OUT/A_0.BMP")).size(),
                                    ReadFileBytes(folder.Join("OUT/A_1.BMP")).size()};
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1078 + 4 * 2, 1078 + 4 * 3}));
}

TEST(ProgramFlowTest, EscapeInTheEditorEndsTheRunAtOnce) {
  TempFolder folder;
  for (const char* name : {"ONE.BMP", "TWO.BMP", "THREE.BMP"}) WriteFileBytes(folder.Join(name), Picture(8, 8));
  const RunResult run = RunHeadless(folder.path, {"one.bmp", "two.bmp", "three.bmp"}, "OUT\n\n{ESC}");
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(Announced(run.output), (std::vector<std::string>{"ONE.BMP", "TWO.BMP"}));
  EXPECT_TRUE(run.output.ends_with(kGoodbye));
}

TEST(ProgramFlowTest, MoreThan255NamesAreToldAndLeftOut) {
  {
    TempFolder folder;
    std::vector<std::string> words;
    for (int i = 1; i <= 300; ++i) words.push_back(NumberedName(i));
    const RunResult run = RunHeadless(folder.path, words, "\n");
    EXPECT_EQ(run.output, kTitleLines +
                              "Init: 255 BMP-File(s) Detected in the command line\n"
                              "Init: 45 more BMP-File(s) left out: the list holds 255\n\n"
                              "DirCheck:" + kDialogOpening + "\n\nTerminated...\n");
    EXPECT_EQ(run.status, 2);
  }
  {
    TempFolder folder;
    for (int i = 1; i <= 260; ++i) WriteFileBytes(folder.Join(NumberedName(i)), {});
    const RunResult run = RunHeadless(folder.path, {}, "\n");
    EXPECT_EQ(run.output, kTitleLines + "DirCheck: 255 BMP-File(s) Detected in " + RealPath(folder.path) +
                              "\n"
                              "DirCheck: 5 more BMP-File(s) left out: the list holds 255\n\n" +
                              kDialogOpening + "\n\nTerminated...\n");
    EXPECT_EQ(run.status, 2);
  }
}

TEST(ProgramFlowTest, StartUpScreenShowsTheTitleAndTheTranscriptRows) {
  TempFolder folder;
  const RunResult run = RunHeadless(folder.path, {"a.bmp"}, "{SHOT start.png}{TEXT start.txt}\n");
  ASSERT_EQ(run.status, 2) << run.errors;

  uint32_t width = 0, height = 0;
  const std::vector<uint32_t> shot = ReadRgbPng(folder.Join("start.png"), width, height);
  ASSERT_EQ(width, 720u);
  ASSERT_EQ(height, 400u);
  int yellow = 0, red = 0, other = 0;
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t pixel = shot[y * width + x];
      pixel == 0xFFFF55 ? ++yellow : pixel == 0xAA0000 ? ++red : ++other;
    }
  }
  EXPECT_GT(yellow, 0);
  EXPECT_GT(red, yellow);
  EXPECT_EQ(other, 0);
  // The title ends in blanks: its right half is all red.
  for (uint32_t y = 0; y < 16; ++y) EXPECT_EQ(shot[y * width + 719], 0xAA0000u);
  // Row 2 stays empty and black.
  for (uint32_t x = 0; x < width; ++x) EXPECT_EQ(shot[20 * width + x], 0x000000u);

  // The screen rows at the prompt are the transcript's lines up to it.
  const std::vector<std::string> rows = Lines(ReadFileText(folder.Join("start.txt")));
  ASSERT_EQ(rows.size(), 25u);
  const std::vector<std::string> transcript = Lines(run.output);
  const std::size_t shown = 7;  // title, empty, Init, empty, DirCheck, cancel hint, prompt
  ASSERT_GT(transcript.size(), shown);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i], i < shown ? WithoutTrailingBlanks(transcript[i]) : "") << "row " << i + 1;
  }
  EXPECT_EQ(rows[0], " QUAKE HUESMITH V1.0");
  EXPECT_EQ(rows[6], ">");
}

}  // namespace
