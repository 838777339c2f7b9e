// The whole program under a limit on its memory (prlimit --as), at every
// size from the smallest at which it starts at all to one at which it runs
// freely, page by page: it never aborts. Running out ends in the error
// report with error 7, or, before the screen is set up, in one line on
// standard error and status 1; a screenshot that cannot be made is lost
// output (74); and whatever it saved is a whole version.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr long kPage = 4096;

struct LimitedRun {
  RunResult result;
  std::vector<uint8_t> version;  // OUT/PIC_0.BMP, empty when not there
  bool started;                  // the program got as far as its own code
};

LimitedRun RunWithin(const std::vector<uint8_t>& picture, long bytes) {
  TempFolder folder;
  WriteFileBytes(folder.Join("PIC.BMP"), picture);
  RunOptions options;
  options.program = "/usr/bin/prlimit";
  options.timeoutSeconds = 30;
  const std::vector<std::string> words = {"--as=" + std::to_string(bytes), HUESMITH_HEADLESS_PATH, "PIC.BMP"};
  LimitedRun run{RunHeadless(folder.path, words, "OUT\nS{SHOT s.png}S{ESC}", options), {}, false};
  // Started: the program said anything at all, on either stream, itself.
  run.started = !run.result.output.empty() || run.result.errors.starts_with("huesmith-headless: ");
  if (fs::exists(folder.Join("OUT/PIC_0.BMP"))) run.version = ReadFileBytes(folder.Join("OUT/PIC_0.BMP"));
  return run;
}

TEST(MemoryLimitTest, EveryLimitEndsInTheReportOrALineNeverAnAbort) {
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers reserve far more address space than any limit here";
  std::vector<uint8_t> pixels(320 * 200);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> picture = MakeBmp(320, 200, {{1, 2, 3}, {40, 50, 60}}, pixels);
  const LimitedRun free = RunWithin(picture, 1L << 30);
  ASSERT_EQ(free.result.status, 0) << free.result.errors;
  ASSERT_FALSE(free.version.empty());

  // The smallest limit at which the program starts (below it the system
  // cannot even load it), by halving, to the page.
  long low = 0, high = 1L << 30;
  while (high - low > kPage) {
    const long middle = (low + high) / 2 / kPage * kPage;
    (RunWithin(picture, middle).started ? high : low) = middle;
  }
  low = high;

  int reports = 0, lines = 0, lost = 0;
  long limit = low;
  for (;; limit += kPage) {
    SCOPED_TRACE("limit " + std::to_string(limit / 1024) + " KiB");
    ASSERT_LT(limit, 64L << 20) << "the program does not run freely under 64 MiB";
    const LimitedRun run = RunWithin(picture, limit);
    const RunResult& result = run.result;
    EXPECT_EQ(result.errors.find("terminate called"), std::string::npos) << result.errors;
    EXPECT_TRUE(run.started) << result.status << " " << result.errors;
    if (!run.version.empty()) {
      EXPECT_EQ(run.version, free.version) << "a version that is not whole";
    }
    if (result.status == 0) break;
    if (result.status == 1 && result.errors == "huesmith-headless: out of memory\n") {
      ++lines;
      EXPECT_EQ(result.output, "");
    } else if (result.status == 1) {
      ++reports;
      EXPECT_NE(result.output.find("Error: # 7  in Area # "), std::string::npos) << result.output << result.errors;
      EXPECT_TRUE(result.output.ends_with("Terminated...\n")) << result.output;
    } else {
      ASSERT_EQ(result.status, 74) << result.output << result.errors;
      ++lost;
      EXPECT_NE(result.errors.find("huesmith-headless: cannot write s.png: "), std::string::npos) << result.errors;
    }
  }
  std::cout << "[ limits   ] loaded from " << low / 1024 << " KiB, runs freely from " << limit / 1024 << " KiB: "
            << lines << " ended with a line, " << reports << " in the report, " << lost << " with a lost screenshot\n";
  EXPECT_GT(reports, 0);
}

}  // namespace
