// The headless display: the poll model of scripted keys, screenshots and
// text dumps, and the program's ends that belong to the key script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <array>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/display.h"
#include "host/screen_render.h"
#include "pc/console.h"
#include "pc/frame.h"
#include "pc/keyboard.h"
#include "pc/vga.h"
#include "tests/test_support.h"

namespace {

void Script(const std::string& keys) { TypeKeys(keys); }

// The names in a folder, hidden ones too, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Polls until no key is waiting, as the editor does before each command.
int Flush() {
  int discarded = 0;
  while (PollKey()) {
    ++discarded;
  }
  return discarded;
}

TEST(HeadlessKeysTest, AScriptedKeyComesOnlyAfterTheProgramHasBegunToWait) {
  Script("ab{F6}c");
  EXPECT_EQ(Flush(), 0);
  EXPECT_EQ(WaitKey(), 'a');
  // A polling loop gets the next key on its second poll.
  EXPECT_FALSE(PollKey());
  const std::optional<Key> b = PollKey();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->character, 'b');
  // Flushing after a key stops at its first, empty poll; the poll after it
  // finds the key that was typed while the program waited.
  EXPECT_EQ(Flush(), 0);
  const std::optional<Key> f6 = PollKey();
  ASSERT_TRUE(f6);
  EXPECT_EQ(f6->character, 0);
  EXPECT_EQ(f6->scanCode, ScanCode::kF6);
  EXPECT_EQ(Flush(), 0);
  EXPECT_EQ(WaitKey(), 'c');
  // An extended key is consumed whole by WaitKey, which gives 0.
  Script("{F6}c");
  EXPECT_EQ(WaitKey(), '\0');
  EXPECT_EQ(WaitKey(), 'c');
  Script("{UP}");
  const Key up = WaitKeyPress();
  EXPECT_EQ(up.character, 0);
  EXPECT_EQ(up.scanCode, ScanCode::kUp);
}

using HeadlessDeathTest = ::testing::Test;

TEST_F(HeadlessDeathTest, WaitingWhenTheScriptIsExhaustedEndsWithStatus3) {
  EXPECT_EXIT(
      {
        Script("x");
        WaitKey();
        WaitKey();
      },
      ::testing::ExitedWithCode(3), "huesmith-headless: key script ended\n");
}

TEST(HeadlessShotTest, GraphicsShotHoldsTheScreenBytesAndTheRegistersAsHostLevels) {
  TempFolder folder;
  SetGraphicsMode();
  for (int x = 0; x < 320; ++x) {
    PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(x % 200), static_cast<uint8_t>(x));
  }
  SetDacColour(3, 63, 32, 1);
  const std::string shot = folder.Join("g.png");
  Script("{SHOT " + shot + "}k");
  EXPECT_FALSE(FileExists(shot));
  EXPECT_EQ(WaitKey(), 'k');
  const IndexedShot image = ReadIndexedPng(shot);
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  EXPECT_EQ(image.pixels, std::vector<uint8_t>(TheVga.GraphicsScreen.begin(), TheVga.GraphicsScreen.end()));
  ASSERT_EQ(image.palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    const DacColour c = TheVga.DacRegisters[i];
    const std::array<uint8_t, 3> expected = {HostLevel(c.red), HostLevel(c.green), HostLevel(c.blue)};
    ASSERT_EQ(image.palette[i], expected) << "register " << i;
  }
  EXPECT_EQ(image.palette[3], (std::array<uint8_t, 3>{255, 130, 4}));
  SetTextMode();
}

TEST(HeadlessShotTest, TextShotAndDumpShowTheTextScreenWithoutTheCursor) {
  TempFolder folder;
  ResetProgramState();
  SetTextMode();
  SetTextColour(14, 4);
  PrintText("  Title line  ");
  SetTextColour(7, 0);
  EndLine();
  EndLine();
  PrintText("third row");
  ShowCursor(true);
  const std::string shot = folder.Join("t.png"), text = folder.Join("t.txt");
  Script("{SHOT " + shot + "}{TEXT " + text + "}\n");
  EXPECT_EQ(WaitKey(), 13);
  uint32_t width = 0, height = 0;
  const std::vector<uint32_t> pixels = ReadRgbPng(shot, width, height);
  EXPECT_EQ(width, 720u);
  EXPECT_EQ(height, 400u);
  EXPECT_EQ(pixels, RenderTextScreen(CurrentFrame(), false));
  EXPECT_NE(pixels, RenderTextScreen(CurrentFrame(), true));
  std::string expected = "  Title line\n\nthird row\n";
  for (int row = 4; row <= 25; ++row) {
    expected += "\n";
  }
  EXPECT_EQ(ReadFileText(text), expected);
}

TEST(HeadlessShotTest, TextDumpIsTakenInGraphicsModeToo) {
  TempFolder folder;
  SetTextMode();
  PrintText("kept");
  SetGraphicsMode();
  const std::string text = folder.Join("g.txt");
  Script("{TEXT " + text + "}x");
  EXPECT_EQ(WaitKey(), 'x');
  EXPECT_EQ(ReadFileText(text).substr(0, 5), "kept\n");
  SetTextMode();
}

// A key script that cannot be read, or holds an unknown token, ends the
// program with status 64 before anything else happens.
TEST(HeadlessProgramTest, AScriptThatCannotBeReadEndsTheProgramBeforeAnythingElse) {
  struct Case {
    const char* what;
    std::string script;
    std::string input;  // in place of the script
    std::string errors;
  };
  const Case cases[] = {
      {"unknown token", "OUT\n{SHOT s.png}{NOPE}\n", "", "huesmith-headless: unknown key script token {NOPE}\n"},
      {"no standard input", "", "-", "huesmith-headless: cannot read the key script: Bad file descriptor\n"},
      {"a folder", "", ".", "huesmith-headless: cannot read the key script: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    RunOptions options;
    options.input = c.input == "." ? folder.path : c.input;
    const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, c.script, options);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(FileExists(folder.Join("s.png")));
  }
}

// Screenshots and text dumps are written whole or not at all and never
// through a link: under a file-size limit, onto a link, a FIFO or a folder,
// the old entry stays as it was, nothing else is left, and the run says why
// (74). A name that is one of the run's pictures, by its own name or through
// a link, is refused before anything runs (64), with the script's line.
TEST(HeadlessProgramTest, ScreenshotsNeverReplaceAPictureOrWriteThroughALink) {
  const std::vector<uint8_t> picture = MakeBmp(4, 4, {{1, 2, 3}, {9, 9, 9}}, {0, 1, 1, 0, 1, 0, 0, 1});
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string keys;
    long long fileSizeLimit;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {"a plain file replaced whole", {"PIC.BMP"}, "OUT\n{SHOT old.png}S{TEXT notes.txt}{ESC}", -1, 0, ""},
      {"past the file-size limit", {"PIC.BMP"}, "{SHOT old.png}OUT\nS{ESC}", 2048, 74,
       "huesmith-headless: cannot write old.png: File too large\n"},
      {"through a link", {"PIC.BMP"}, "OUT\n{SHOT link.png}S{ESC}", -1, 74,
       "huesmith-headless: cannot write link.png: it is a link, which is not written through\n"},
      {"into a FIFO", {"PIC.BMP"}, "OUT\n{TEXT fifo}S{ESC}", -1, 74,
       "huesmith-headless: cannot write fifo: it is not a plain file\n"},
      {"over a folder", {"PIC.BMP"}, "OUT\n{TEXT sub}S{ESC}", -1, 74,
       "huesmith-headless: cannot write sub: it is a folder\n"},
      {"onto a picture", {"PIC.BMP"}, "OUT\nS\n{SHOT PIC.BMP}{ESC}", -1, 64,
       "huesmith-headless: key script line 3: {SHOT PIC.BMP} would replace PIC.BMP, a picture of this run\n"},
      {"onto a picture named in another case on the command line", {"pic.bmp"}, "OUT\n{TEXT ./PIC.BMP}", -1, 64,
       "huesmith-headless: key script line 2: {TEXT ./PIC.BMP} would replace ./PIC.BMP, a picture of this run\n"},
      {"onto a picture through a link", {"PIC.BMP"}, "{TEXT pic-link}", -1, 64,
       "huesmith-headless: key script line 1: {TEXT pic-link} would replace pic-link, a picture of this run\n"},
      {"onto a picture the folder scan finds", {}, "OUT\n\n{SHOT PIC.BMP}", -1, 64,
       "huesmith-headless: key script line 3: {SHOT PIC.BMP} would replace PIC.BMP, a picture of this run\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteFileBytes(folder.Join("PIC.BMP"), picture);
    const std::vector<uint8_t> old(4000, 'o');
    WriteFileBytes(folder.Join("old.png"), old);
    WriteFileBytes(folder.Join("notes.txt"), {'n'});
    WriteFileBytes(folder.Join("target.png"), {'t'});
    ASSERT_EQ(symlink("target.png", folder.Join("link.png").c_str()), 0);
    ASSERT_EQ(symlink("PIC.BMP", folder.Join("pic-link").c_str()), 0);
    ASSERT_EQ(mkfifo(folder.Join("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(folder.Join("sub").c_str(), 0755), 0);
    const std::vector<std::string> before = NamesIn(folder.path);
    RunOptions options;
    options.fileSizeLimit = c.fileSizeLimit;
    options.timeoutSeconds = 30;
    const RunResult run = RunHeadless(folder.path, c.words, c.keys, options);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(ReadFileBytes(folder.Join("PIC.BMP")), picture);
    EXPECT_EQ(ReadFileText(folder.Join("target.png")), "t");
    char target[64] = {};
    EXPECT_GT(readlink(folder.Join("link.png").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), "target.png");
    std::vector<std::string> after = NamesIn(folder.path);
    std::erase(after, "OUT");
    EXPECT_EQ(after, before) << "a temporary or a stray file is left";
    if (c.status == 0) {
      EXPECT_EQ(ReadIndexedPng(folder.Join("old.png")).width, 320u);
      const std::string dump = ReadFileText(folder.Join("notes.txt"));
      EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
    } else {
      EXPECT_EQ(ReadFileBytes(folder.Join("old.png")), old);
      EXPECT_EQ(ReadFileText(folder.Join("notes.txt")), "n");
    }
    if (c.status == 64) {
      EXPECT_EQ(run.output, "") << "the refusal comes before the screen";
    }
  }
}

// A script through a pipe is held in memory while it is small: without a
// /tmp to write to (a read-only one in a mount namespace of its own, where
// the machine allows one) a short script runs, and only one of more than
// 4 MB is refused, before anything runs, naming why.
TEST(HeadlessProgramTest, ASmallPipedScriptNeedsNoTemporaryFile) {
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace to be had here";
  TempFolder folder;
  WriteFileBytes(folder.Join("PIC.BMP"), MakeBmp(4, 4, {{1, 2, 3}, {9, 9, 9}}, {0, 1, 1, 0, 1, 0, 0, 1}));
  struct Case {
    const char* what;
    std::string keys;  // a shell command that writes the script
    std::string status;
    std::string errors;
  };
  const Case cases[] = {
      {"30 bytes", "printf 'OUT\\nS{ESC}'", "0\n", ""},
      {"3 MB", "{ printf 'OUT\\nS{ESC}'; head -c 3000000 /dev/zero | tr '\\0' x; }", "0\n", ""},
      {"5 MB", "{ printf 'OUT\\nS{ESC}'; head -c 5000000 /dev/zero | tr '\\0' x; }", "64\n",
       "huesmith-headless: cannot keep the key script (over 4 MB through a pipe) in a temporary file: "
       "Read-only file system\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder stays at hand as the working directory when /tmp is covered,
    // and the program is run from a copy in it: the build may itself be in /tmp.
    const std::string script = "cd " + folder.path + " && rm -rf OUT && cp " + HUESMITH_HEADLESS_PATH +
                               " program && mount -t tmpfs -o ro tmpfs /tmp || exit 99; " + c.keys +
                               " | ./program PIC.BMP > transcript 2> errors; echo \\$? > status";
    const int status = std::system(("unshare -m sh -c \"" + script + "\"").c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 99) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    EXPECT_EQ(ReadFileText(folder.Join("status")), c.status);
    EXPECT_EQ(ReadFileText(folder.Join("errors")), c.errors);
    EXPECT_EQ(FileExists(folder.Join("OUT/PIC_0.BMP")), c.status == "0\n");
  }
}

// Output the run owes and cannot write: the run still does its work, says
// so once on standard error, and ends with status 74 where it would have
// ended with 0.
TEST(HeadlessProgramTest, LostOutputEndsWithAStatusOfItsOwn) {
  TempFolder reference;
  const std::vector<uint8_t> picture = MakeBmp(4, 4, {{1, 2, 3}, {9, 9, 9}}, {0, 1, 1, 0, 1, 0, 0, 1});
  WriteFileBytes(reference.Join("PIC.BMP"), picture);
  ASSERT_EQ(RunHeadless(reference.path, {"PIC.BMP"}, "OUT\nSS{ESC}").status, 0);
  const std::vector<uint8_t> model = ReadFileBytes(reference.Join("OUT/PIC_0.BMP"));
  struct Case {
    const char* what;
    std::string keys;
    std::string output;  // in place of the transcript's pipe
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {"all written", "OUT\nSS{ESC}", "", 0, ""},
      {"a full device", "OUT\nSS{ESC}", "/dev/full", 74,
       "huesmith-headless: cannot write standard output: No space left on device\n"},
      {"no standard output", "OUT\nSS{ESC}", "-", 74,
       "huesmith-headless: cannot write standard output: Bad file descriptor\n"},
      {"a screenshot", "OUT\nS{SHOT gone/s.png}S{ESC}", "", 74, "huesmith-headless: cannot write gone/s.png: No such file or directory\n"},
      {"a text dump", "OUT\nS{TEXT gone/t.txt}S{ESC}", "", 74, "huesmith-headless: cannot write gone/t.txt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteFileBytes(folder.Join("PIC.BMP"), picture);
    RunOptions options;
    options.output = c.output;
    const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, c.keys, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, c.errors);
    // The work is done: both versions stand, whole, and nothing else.
    EXPECT_EQ(ReadFileBytes(folder.Join("OUT/PIC_0.BMP")), model);
    EXPECT_EQ(ReadFileBytes(folder.Join("OUT/PIC_1.BMP")), model);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Join("OUT")), {}), 2);
  }
  // A run that ends in the error report keeps its status 1.
  TempFolder folder;
  WriteFileBytes(folder.Join("PIC.BMP"), {'B', 'M', 1, 2});
  RunOptions options;
  options.output = "/dev/full";
  const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, "OUT\n", options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "huesmith-headless: cannot write standard output: No space left on device\n");
}

TEST(HeadlessProgramTest, ExhaustedScriptEndsWithStatus3AfterItsScreenshots) {
  TempFolder folder;
  const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, "{TEXT first.txt}{SHOT first.png}");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.errors, "huesmith-headless: key script ended\n");
  // The title fills row 1, so row 2 stays empty.
  EXPECT_EQ(run.output.substr(0, 20), " QUAKE HUESMITH V1.0");
  ASSERT_GE(run.output.size(), 82u);
  EXPECT_EQ(run.output.substr(80, 2), "\n\n");
  const std::string dump = ReadFileText(folder.Join("first.txt"));
  EXPECT_EQ(dump.substr(0, 20), " QUAKE HUESMITH V1.0");
  uint32_t width = 0, height = 0;
  const std::vector<uint32_t> pixels = ReadRgbPng(folder.Join("first.png"), width, height);
  EXPECT_EQ(width, 720u);
  EXPECT_EQ(height, 400u);
  EXPECT_EQ(pixels[0], 0xAA0000u);  // the title's red background at the top left
}

TEST(HeadlessProgramTest, ScreenshotsLeftAtTheEndShowTheFinalScreen) {
  // No picture at all: the program ends without asking for a key, and the
  // items still standing in the script are written then.
  TempFolder folder;
  const RunResult run = RunHeadless(folder.path, {}, "{TEXT last.txt}");
  EXPECT_NE(run.output.find("Terminated..."), std::string::npos);
  const std::string dump = ReadFileText(folder.Join("last.txt"));
  EXPECT_NE(dump.find("Terminated..."), std::string::npos);
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
}

TEST_F(HeadlessDeathTest, ScriptPathsStayRelativeToTheFolderTheProgramStartedIn) {
  TempFolder folder;
  WriteFileBytes(folder.Join("keys"), {'{', 'T', 'E', 'X', 'T', ' ', 'a', '.', 't', 'x', 't', '}', 'q'});
  ASSERT_EQ(mkdir(folder.Join("sub").c_str(), 0755), 0);
  // In the child of the death test: start there, move into the sub-folder, then ask for a key.
  EXPECT_EXIT(
      {
        if (chdir(folder.path.c_str()) != 0 || std::freopen("keys", "r", stdin) == nullptr) {
          std::exit(10);
        }
        StartDisplay();
        if (chdir("sub") != 0) {
          std::exit(11);
        }
        const bool keyed = WaitKey() == 'q';
        std::exit(keyed && FileExists(folder.Join("a.txt")) && !FileExists(folder.Join("sub/a.txt")) ? 0 : 12);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
