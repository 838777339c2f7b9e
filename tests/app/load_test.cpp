// A whole list of pictures converted in one headless run, several versions of
// each: every version equals the engine's mapping worked out in process, the
// output folder holds exactly the expected names, and the program's peak
// memory stays the same for one picture, fifty and a full list.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bmp/current_picture.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "tests/test_support.h"

namespace {

// The picture list's capacity.
constexpr int kFullList = 255;

// What each picture of the batch is converted with, save by save: F5 twice
// (two equal versions), then F6 brighter by 10, then F6 darker by 10.
// Every picture starts again at F5, since the selection carries over.
constexpr const char* kKeysPerPicture = "{F5}SS{UP}{UP}{F6}S{DOWN}{DOWN}{DOWN}{DOWN}S\n";
struct Version {
  int preset;
  int brightness;
};
constexpr std::array<Version, 4> kVersions = {{{2, 0}, {2, 0}, {3, 10}, {3, -10}}};

// Growth of the peak resident memory over the one-picture run that a batch
// may show: a leak of one pixel store per picture grows a full list by about 12 MB.
constexpr long kMemoryMarginKb = 1024;

// Open files allowed to the program: far fewer than the files a batch opens.
constexpr rlim_t kOpenFileLimit = 64;

// Sanitizer builds keep freed memory aside to catch late uses, so there the
// peak grows with every picture by design and only the versions are checked
// (kSanitizedBuild).

struct TestPicture {
  std::string name;
  uint32_t width;
  uint32_t height;
  std::vector<std::array<uint8_t, 3>> palette;  // blue, green, red
  std::vector<uint8_t> pixels;                  // top row first
};

// L000.BMP to L254.BMP: names that differ within their first six characters.
// Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about a
// literal + std::string.
std::string PictureName(int n) {
  std::string name = "L";
  name += std::to_string(1000 + n).substr(1);
  name += ".BMP";
  return name;
}

// Picture n of a batch. Picture 0 has the largest size, 320x200, so that every
// batch holds it; the others vary in width (all four paddings), height,
// palette and pixels, so that nothing left from one picture passes for the next.
TestPicture MakePicture(int n) {
  TestPicture picture;
  picture.name = PictureName(n);
  picture.width = 320 - static_cast<uint32_t>(n * 13 % 97);
  picture.height = 200 - static_cast<uint32_t>(n * 7 % 61);
  std::mt19937 random(static_cast<uint32_t>(n) + 1);
  picture.palette.resize(256);
  for (auto& entry : picture.palette) {
    for (auto& component : entry) component = static_cast<uint8_t>(random());
  }
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = static_cast<uint8_t>(i * (n + 3) + i / picture.width * 7 + n);
  }
  return picture;
}

std::string VersionName(const std::string& pictureName, std::size_t version) {
  return pictureName.substr(0, pictureName.find('.')) + "_" + static_cast<char>('0' + version) + ".BMP";
}

struct MeasuredRun {
  RunResult result;
  long peakMemoryKb;  // the program's largest resident size
  long copiedKb;      // this process's private resident memory when the run began
};

// This process's private (anonymous) resident memory, from /proc/self/status.
long AnonymousResidentKb() {
  const std::string status = ReadFileText("/proc/self/status");
  const std::size_t at = status.find("RssAnon:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 8));
}

// Runs the headless program from a child of this process, so that the peak
// memory of the children that child has waited for is that one run's alone.
// A forked process counts the private memory it shares with its parent until
// it starts another program, so copiedKb says how much of the figure may be
// this test's own rather than the program's.
MeasuredRun RunMeasured(const std::string& folder, const std::string& script) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(channel[0]);
    std::string message;
    try {
      const long copiedKb = AnonymousResidentKb();
      // The program holds one file open at a time, besides its folder marks:
      // a low limit on open files turns a handle left open per picture or per
      // version into an error well before the list ends.
      const rlimit files{kOpenFileLimit, kOpenFileLimit};
      if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(1);
      const RunResult result = RunHeadless(folder, {}, script);
      rusage usage{};
      getrusage(RUSAGE_CHILDREN, &usage);
      for (const long long number : {static_cast<long long>(result.status), static_cast<long long>(usage.ru_maxrss),
                                     static_cast<long long>(copiedKb), static_cast<long long>(result.output.size())}) {
        message += std::to_string(number) + "\n";
      }
      message += result.output + result.errors;
    } catch (...) {
      _exit(1);
    }
    for (std::size_t written = 0; written < message.size();) {
      const ssize_t n = write(channel[1], message.data() + written, message.size() - written);
      if (n <= 0) _exit(1);
      written += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(channel[1]);
  std::string message;
  char buffer[65536];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the measuring child failed");

  MeasuredRun run{};
  std::size_t at = 0;
  auto takeNumber = [&message, &at]() {
    const std::size_t end = message.find('\n', at);
    const long long number = std::stoll(message.substr(at, end - at));
    at = end + 1;
    return number;
  };
  run.result.status = static_cast<int>(takeNumber());
  run.peakMemoryKb = static_cast<long>(takeNumber());
  run.copiedKb = static_cast<long>(takeNumber());
  const std::size_t outputSize = static_cast<std::size_t>(takeNumber());
  run.result.output = message.substr(at, outputSize);
  run.result.errors = message.substr(at + outputSize);
  return run;
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    for (const auto& entry : TheTables.ReferencePalette) {
      gamePalette_.push_back({static_cast<uint8_t>(entry[0]), static_cast<uint8_t>(entry[1]), static_cast<uint8_t>(entry[2])});
    }
  }
  void TearDown() override { ResetProgramState(); }

  // ColourMap for the picture's colours as the engine builds it here, in
  // normal mode with the preset's rows and the brightness.
  std::array<int16_t, 256> EngineMap(const TestPicture& picture, Version version) {
    for (std::size_t i = 0; i < 256; ++i) {
      for (int k = 0; k < 3; ++k) TheJob.CurrentPictureData.palette[i][k] = picture.palette[i][k];
    }
    TheSelection.CombinationMode = 0;
    for (int row = 0; row < 16; ++row) {
      TheSelection.RowMarkers[row] = TheTables.PresetMasks[version.preset][row];
      SetRowAllowed(row, TheSelection.RowMarkers[row]);
    }
    TheSelection.Brightness = static_cast<int16_t>(version.brightness);
    TheSelection.ColourMap.fill(0);
    UpdateColourMap(TheJob.CurrentPictureData.palette);
    return TheSelection.ColourMap;
  }

  // The saved file as it must be: the game palette and every pixel translated.
  std::vector<uint8_t> ExpectedVersion(const TestPicture& picture, Version version) {
    const std::array<int16_t, 256> map = EngineMap(picture, version);
    std::vector<uint8_t> translated(picture.pixels.size());
    std::transform(picture.pixels.begin(), picture.pixels.end(), translated.begin(),
                   [&map](uint8_t index) { return static_cast<uint8_t>(map[index]); });
    return MakeBmp(picture.width, picture.height, gamePalette_, translated);
  }

  // Converts pictures 0 to count - 1 in one run from a fresh folder and
  // checks the transcript, the names in both folders and every version.
  MeasuredRun ConvertAndCheckBatch(int count) {
    TempFolder folder;
    // The pictures are made again for the check rather than kept, so that
    // this process holds little while the program runs (see RunMeasured).
    for (int n = 0; n < count; ++n) {
      const TestPicture picture = MakePicture(n);
      WriteFileBytes(folder.Join(picture.name), MakeBmp(picture.width, picture.height, picture.palette, picture.pixels));
    }
    std::string script = "OUT\n";
    for (int n = 0; n < count; ++n) script += kKeysPerPicture;

    const MeasuredRun run = RunMeasured(folder.path, script);
    const RunResult& result = run.result;
    const std::size_t tail = std::min<std::size_t>(result.output.size(), 2000);
    EXPECT_EQ(result.status, 0) << result.errors << result.output.substr(result.output.size() - tail);
    EXPECT_NE(result.output.find("DirCheck: " + std::to_string(count) + " BMP-File(s) Detected in "), std::string::npos);
    EXPECT_EQ(CountOf(result.output, "Analyse: Analysing L"), count);
    EXPECT_EQ(CountOf(result.output, "NewFile: NewFileLength ="), count * static_cast<int>(kVersions.size()));
    EXPECT_NE(result.output.find("Thanx for using HUESMITH!"), std::string::npos);

    std::set<std::string> pictureNames, versionNames;
    for (int n = 0; n < count; ++n) {
      pictureNames.insert(PictureName(n));
      for (std::size_t v = 0; v < kVersions.size(); ++v) versionNames.insert(VersionName(PictureName(n), v));
    }
    pictureNames.insert("OUT");
    EXPECT_EQ(NamesIn(folder.path), pictureNames);
    EXPECT_EQ(NamesIn(folder.Join("OUT")), versionNames);

    int wrongVersions = 0;
    for (int n = 0; n < count && wrongVersions < 5; ++n) {
      const TestPicture picture = MakePicture(n);
      for (std::size_t v = 0; v < kVersions.size(); ++v) {
        const std::string name = VersionName(picture.name, v);
        if (ReadFileBytes(folder.Join("OUT/" + name)) != ExpectedVersion(picture, kVersions[v])) {
          ADD_FAILURE() << name << " (" << picture.width << "x" << picture.height << ", preset "
                        << kVersions[v].preset << ", brightness " << kVersions[v].brightness << ") differs";
          ++wrongVersions;
        }
      }
    }
    return run;
  }

  std::vector<std::array<uint8_t, 3>> gamePalette_;
};

TEST_F(LoadTest, EveryVersionOfEveryPictureIsRightAndPeakMemoryDoesNotGrowWithTheBatch) {
  const std::array<int, 3> counts = {1, 50, kFullList};
  std::array<MeasuredRun, 3> runs;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    SCOPED_TRACE(std::to_string(counts[i]) + " pictures");
    runs[i] = ConvertAndCheckBatch(counts[i]);
  }
  std::cout << "Peak memory of the headless program for";
  for (std::size_t i = 0; i < counts.size(); ++i) std::cout << (i == 0 ? " " : ", ") << counts[i];
  std::cout << " pictures:";
  for (std::size_t i = 0; i < counts.size(); ++i) std::cout << (i == 0 ? " " : ", ") << runs[i].peakMemoryKb;
  std::cout << " KB (the test's own memory copied into the run: " << runs[0].copiedKb << " KB)\n";
  if (kSanitizedBuild) {
    std::cout << "Sanitizer build: peak memory not compared\n";
    return;
  }

  for (std::size_t i = 0; i < counts.size(); ++i) {
    SCOPED_TRACE(std::to_string(counts[i]) + " pictures");
    EXPECT_LT(runs[i].copiedKb * 2, runs[i].peakMemoryKb) << "the figure would be mostly the test's own memory";
    EXPECT_LE(runs[i].peakMemoryKb, runs[0].peakMemoryKb + kMemoryMarginKb);
  }
}

}  // namespace
