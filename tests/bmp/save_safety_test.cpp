// Saves under concurrent saves and signals, end to end: whatever happens,
// every file under a version name is a whole version, equal to the one a
// clean run writes, and no temporary is left behind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/saved_file.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Picture(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 31 + i / 320);
  return MakeBmp(width, height, {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}, {90, 90, 90}}, pixels);
}

// The version a clean run writes of PIC.BMP, with the keys before the first save.
std::vector<uint8_t> Model(const std::vector<uint8_t>& picture) {
  TempFolder folder;
  WriteFileBytes(folder.Join("PIC.BMP"), picture);
  const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, "OUT\nS{ESC}");
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  return ReadFileBytes(folder.Join("OUT/PIC_0.BMP"));
}

// Checks that the output folder holds the first versions of PIC, each equal
// to the model, and nothing else (no temporary, hidden or not). Returns how many.
std::size_t CheckVersions(const std::string& out, const std::vector<uint8_t>& model) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    static_cast<void>(entry);
    ++count;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = VersionName("PIC", kVersionCharacters[i]);
    EXPECT_TRUE(fs::is_regular_file(out + "/" + name)) << name << " missing among " << count;
    EXPECT_EQ(ReadFileBytes(out + "/" + name), model) << name << " is not a whole version";
  }
  return count;
}

// Eight runs at once add four versions each to one output folder: every
// save finds a name of its own, even one taken after it listed the folder.
TEST(SaveSafetyTest, EightProcessesSavingIntoOneFolderAtOnce) {
  const std::vector<uint8_t> picture = Picture(64, 48);
  const std::vector<uint8_t> model = Model(picture);
  ASSERT_FALSE(model.empty());
  constexpr int kProcesses = 8;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempFolder folder;
    WriteFileBytes(folder.Join("PIC.BMP"), picture);
    fs::create_directory(folder.Join("OUT"));
    std::vector<RunResult> runs(kProcesses);
    std::vector<std::thread> threads;
    for (int i = 0; i < kProcesses; ++i) {
      threads.emplace_back([&, i] { runs[static_cast<std::size_t>(i)] = RunHeadless(folder.path, {"PIC.BMP"}, "OUT\nASSSS{ESC}"); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const RunResult& run : runs) {
      EXPECT_EQ(run.status, 0) << run.output << run.errors;
      EXPECT_EQ(CountOf(run.output, "NewFileSize:"), 4) << run.output;
    }
    EXPECT_EQ(CheckVersions(folder.Join("OUT"), model), 4u * kProcesses);
  }
}

// A run of twenty saves ended by a signal at times spread over the whole
// run: the versions written stand whole, the one being written is not there.
TEST(SaveSafetyTest, SignalsAtAnyTimeLeaveOnlyWholeVersions) {
  const std::vector<uint8_t> picture = Picture(320, 200);
  const std::vector<uint8_t> model = Model(picture);
  ASSERT_FALSE(model.empty());
  const std::string keys = "OUT\n" + std::string(20, 'S') + "{ESC}";
  // The length of a whole run sets the times.
  TempFolder timing;
  WriteFileBytes(timing.Join("PIC.BMP"), picture);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunHeadless(timing.path, {"PIC.BMP"}, keys).status, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  constexpr int kTimes = 16;
  for (const int signal : {SIGTERM, SIGKILL}) {
    int cut = 0;
    for (int i = 0; i < kTimes; ++i) {
      // Over the first three quarters of a run's length: runs on a busy
      // machine vary, and a signal after the end shows nothing.
      const auto after = static_cast<unsigned>(whole.count() * 3 * i / (4 * kTimes));
      SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(after) + " us");
      TempFolder folder;
      WriteFileBytes(folder.Join("PIC.BMP"), picture);
      RunOptions options;
      options.signal = signal;
      options.signalAfterMicroseconds = after;
      const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, keys, options);
      if (run.status == 128 + signal) {
        ++cut;
      } else {
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
      }
      if (fs::exists(folder.Join("OUT"))) CheckVersions(folder.Join("OUT"), model);
    }
    // Many runs were cut short somewhere along the way.
    EXPECT_GE(cut, kTimes / 4) << "signal " << signal;
  }
}

// Standard output a pipe whose reader goes away at any line of the
// transcript, before, during or after the saves (huesmith-headless | head):
// the run still makes every version, whole, says once that its output is
// lost and ends with status 74. (A run that wrote its rest into the pipe
// before the reader went lost nothing and ends with 0.)
TEST(SaveSafetyTest, AClosedPipeAtAnyLineLosesOnlyTheTranscript) {
  const std::vector<uint8_t> picture = Picture(64, 48);
  const std::vector<uint8_t> model = Model(picture);
  ASSERT_FALSE(model.empty());
  const std::string keys = "OUT\nSS{ESC}";
  TempFolder clean;
  WriteFileBytes(clean.Join("PIC.BMP"), picture);
  const std::string transcript = RunHeadless(clean.path, {"PIC.BMP"}, keys).output;
  std::vector<long> lineEnds = {0};
  for (std::size_t at = transcript.find('\n'); at != std::string::npos; at = transcript.find('\n', at + 1)) {
    lineEnds.push_back(static_cast<long>(at + 1));
  }
  lineEnds.pop_back();  // the goodbye line is the last; a reader gone after it misses nothing
  ASSERT_GT(lineEnds.size(), 15u);
  std::size_t lost = 0;
  for (const long after : lineEnds) {
    SCOPED_TRACE("closed after " + std::to_string(after) + " bytes");
    TempFolder folder;
    WriteFileBytes(folder.Join("PIC.BMP"), picture);
    RunOptions options;
    options.closeOutputAfterBytes = after;
    const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, keys, options);
    if (run.status == 74) {
      ++lost;
      EXPECT_EQ(run.errors, "huesmith-headless: cannot write standard output: Broken pipe\n");
    } else {
      EXPECT_EQ(run.status, 0) << run.errors;
    }
    EXPECT_EQ(CheckVersions(folder.Join("OUT"), model), 2u);
  }
  EXPECT_GE(lost, lineEnds.size() / 2) << lost << " of " << lineEnds.size();
}

// A file-size limit (ulimit -f) that cuts the version anywhere is a full
// disk: error 61 in area 84, the whole transcript up to the report's last
// line, and nothing in the output folder. A limit the version fits in saves it.
TEST(SaveSafetyTest, AFileSizeLimitAtAnyByteIsAFullDisk) {
  const std::vector<uint8_t> picture = Picture(320, 200);
  const std::vector<uint8_t> model = Model(picture);
  ASSERT_EQ(model.size(), 65078u);
  const long kLimits[] = {0, 1, 53, 54, 1077, 1078, 65077};
  for (const long limit : kLimits) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    TempFolder folder;
    WriteFileBytes(folder.Join("PIC.BMP"), picture);
    RunOptions options;
    options.fileSizeLimit = limit;
    const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, "OUT\nS{ESC}", options);
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    const std::string report = "NewFile: NewFileLength = 65078 \n(" + fs::canonical(folder.path).string() +
                               "/OUT/PIC.BMP)\n\nError: # 61  in Area # 84 \n";
    EXPECT_NE(run.output.find(report), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with("Thank you!\n\nTerminated...\n")) << run.output;
    EXPECT_EQ(CheckVersions(folder.Join("OUT"), model), 0u);
  }
  TempFolder folder;
  WriteFileBytes(folder.Join("PIC.BMP"), picture);
  RunOptions options;
  options.fileSizeLimit = 65078;
  const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, "OUT\nSS{ESC}", options);
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(CheckVersions(folder.Join("OUT"), model), 2u);
}

}  // namespace
