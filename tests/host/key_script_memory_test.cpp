// Key scripts of any size run in a few megabytes: read once to check them
// and once to run them, through a file (read again) or a pipe (kept in an
// unnamed temporary file), and endless input never grows the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// The bound on the program's resident memory, whatever its script.
constexpr long kResidentLimitKb = 16 * 1024;

// A script that leaves the editor at once, followed by size bytes of keys it
// never reaches but must check, and then the tail.
void WriteScript(const std::string& path, std::size_t size, const std::string& tail) {
  std::ofstream out(path, std::ios::binary);
  out << "OUT\n{ESC}";
  const std::string block(1 << 20, 'x');
  for (std::size_t written = 0; written < size; written += block.size()) out << block;
  out << tail;
}

struct MeasuredRun {
  RunResult result;
  long peakKb;
};

// Runs the headless program on PIC.BMP with its script coming from the file
// or through a pipe, under GNU time, whose figure is the program's own peak.
MeasuredRun RunMeasured(const TempFolder& folder, const std::string& script, bool throughPipe,
                        const std::string& input = "") {
  const std::string peakFile = folder.Join(".peak");
  RunOptions options;
  options.program = "/usr/bin/time";
  options.timeoutSeconds = 60;
  std::vector<std::string> words = {"-f", "%M", "-o", peakFile};
  if (throughPipe) {
    options.input = "/dev/null";
    words.insert(words.end(), {"/bin/sh", "-c", "cat \"$1\" | exec \"$0\" PIC.BMP", HUESMITH_HEADLESS_PATH, script});
  } else {
    options.input = input.empty() ? script : input;
    words.insert(words.end(), {"/usr/bin/timeout", "2", HUESMITH_HEADLESS_PATH, "PIC.BMP"});
  }
  MeasuredRun run{RunHeadless(folder.path, words, "", options), 0};
  const std::string figure = ReadFileText(peakFile);
  // GNU time writes a line about a status other than 0 before the figure.
  run.peakKb = std::stol(figure.substr(figure.find_last_of('\n', figure.size() - 2) + 1));
  return run;
}

TEST(KeyScriptMemoryTest, BigScriptsRunInAFewMegabytesThroughAFileAndAPipe) {
  TempFolder folder;
  WriteFileBytes(folder.Join("PIC.BMP"), MakeBmp(4, 4, {{1, 2, 3}}, {}));
  // 24 MB of script: a whole script kept as items would take over a gigabyte.
  const std::string good = folder.Join(".good");
  const std::string bad = folder.Join(".bad");
  WriteScript(good, 24 << 20, "");
  WriteScript(bad, 24 << 20, "{NOPE}");
  for (const bool throughPipe : {false, true}) {
    SCOPED_TRACE(throughPipe ? "pipe" : "file");
    fs::remove_all(folder.Join("OUT"));
    const MeasuredRun run = RunMeasured(folder, good, throughPipe);
    EXPECT_EQ(run.result.status, 0) << run.result.errors;
    EXPECT_NE(run.result.output.find("Thanx for using HUESMITH!"), std::string::npos);
    if (!kSanitizedBuild) {
      EXPECT_LT(run.peakKb, kResidentLimitKb);
    }

    // The unknown token at the very end stops the program before anything ran.
    fs::remove_all(folder.Join("OUT"));
    const MeasuredRun refused = RunMeasured(folder, bad, throughPipe);
    EXPECT_NE(refused.result.status, 0);
    EXPECT_NE(refused.result.errors.find("huesmith-headless: unknown key script token {NOPE}\n"), std::string::npos)
        << refused.result.errors;
    EXPECT_EQ(refused.result.output, "");
    EXPECT_FALSE(fs::exists(folder.Join("OUT")));
  }
}

TEST(KeyScriptMemoryTest, EndlessInputIsCheckedInBoundedMemory) {
  TempFolder folder;
  WriteFileBytes(folder.Join("PIC.BMP"), MakeBmp(4, 4, {{1, 2, 3}}, {}));
  // Two seconds of zeros (every one a key), then the time limit ends the run.
  const MeasuredRun run = RunMeasured(folder, "", false, "/dev/zero");
  EXPECT_EQ(run.result.output, "");
  if (!kSanitizedBuild) {
    EXPECT_LT(run.peakKb, kResidentLimitKb);
  }
}

}  // namespace
