// The batch's memory budget: --memory and its sizes, pictures admitted only
// while they fit, hostile tiny files with many threads under a limit on the
// process's memory, and what each picture is counted at against what it
// really takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "convert/memory_budget.h"
#include "convert/options.h"
#include "tests/convert/convert_support.h"
#include "tests/image/image_builder.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST(ConvertMemory, SizesAsAPipelineWritesThem) {
  const std::pair<const char*, uint64_t> sizes[] = {
      {"512M", 512 * kMiB}, {"4G", 4096 * kMiB}, {"1.5g", 1536 * kMiB}, {"900K", 900 * 1024},
      {"2GiB", 2048 * kMiB}, {"64mb", 64 * kMiB}, {"1T", uint64_t{1} << 40},
  };
  for (const auto& [text, bytes] : sizes) {
    uint64_t parsed = 0;
    EXPECT_EQ(ParseMemorySize(text, parsed), "") << text;
    EXPECT_EQ(parsed, bytes) << text;
  }
  uint64_t half = 0;
  EXPECT_EQ(ParseMemorySize("50%", half), "");
  EXPECT_EQ(half, UsableMemory() / 2);
  EXPECT_EQ(DefaultMemoryBudget(), UsableMemory() / 2);
  for (const char* bad : {"512", "", "M", "-1G", "1X", "1GBB", "0M", "150%", "1e3M"}) {
    uint64_t parsed = 0;
    EXPECT_NE(ParseMemorySize(bad, parsed), "") << bad;
  }
  const std::string words[] = {"--memory", "12", "a.png"};
  const ParsedCommandLine parsed = ParseConvertCommandLine(words);
  EXPECT_EQ(parsed.action, CommandLineAction::UsageError);
  EXPECT_EQ(parsed.problem, "--memory takes a size such as 512M, 4G or 25%, not '12'");
  EXPECT_EQ(FormatBytes(1536 * kMiB), "1.5 GiB");
  EXPECT_EQ(FormatBytes(256 * kMiB), "256 MiB");
  EXPECT_EQ(FormatBytes(900), "900 bytes");
}

// Threads that ask for more than is left wait until it is given back; at no
// time is more taken than the budget; what can never fit is refused at once.
TEST(ConvertMemory, CostsAreAdmittedOnlyWhileTheyFit) {
  MemoryBudget budget;
  budget.total = 100;
  std::atomic<uint64_t> taken{0};
  std::atomic<uint64_t> most{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 12; ++i) {
    threads.emplace_back([&, i] {
      const uint64_t cost = 30 + static_cast<uint64_t>(i % 3) * 10;
      ASSERT_TRUE(AdmitCost(budget, cost));
      const uint64_t now = taken += cost;
      for (uint64_t seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      taken -= cost;
      ReleaseCost(budget, cost);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(most.load(), 100u);
  EXPECT_LE(budget.peak, 100u);
  EXPECT_EQ(budget.inUse, 0u);
  EXPECT_FALSE(AdmitCost(budget, 101));
  // What is held to the end of the run is no longer there for others.
  ASSERT_TRUE(AdmitCost(budget, 70));
  HoldCost(budget, 70);
  EXPECT_FALSE(AdmitCost(budget, 31));
  EXPECT_TRUE(AdmitCost(budget, 30));
}

// An 8-bit RLE BMP of about a kilobyte that declares width x height and
// whose data ends the picture at once: every pixel colour 0.
std::vector<uint8_t> TinyRle(uint32_t width, uint32_t height) {
  BmpOptions rle;
  rle.bits = 8;
  rle.compression = 1;
  std::vector<uint8_t> bmp = MakeBmpFile(MakeIndexedPattern(4, 4, 256), rle);
  bmp.resize(bmp[10] | bmp[11] << 8);
  bmp.push_back(0);
  bmp.push_back(1);
  PatchBytes(bmp, 18, width, 4);
  PatchBytes(bmp, 22, height, 4);
  return bmp;
}

// A number field of the JSON report.
uint64_t JsonNumber(const std::string& json, const std::string& key, std::size_t from = 0) {
  const std::size_t at = json.find("\"" + key + "\": ", from);
  if (at == std::string::npos) return 0;
  return std::stoull(json.substr(at + key.size() + 4));
}

// Tiny hostile files, fifteen threads, and a limit on the process's data
// that fifteen of them decoded at once would pass: the default budget is
// half the limit, the pictures in flight are never counted at more, the
// process's peak stays within the budget and its own few megabytes, and
// every file ends as documented.
TEST(ConvertMemory, HostileTinyFilesStayWithinTheBudget) {
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers' own memory says nothing of the program's";
  TempFolder folder;
  std::vector<std::string> words = {"-j", "15", "-q", "-o", "out", "--report", "r.json"};
  for (int i = 0; i < 12; ++i) {
    const std::string name = "rle" + std::to_string(10 + i) + ".bmp";
    WriteFileBytes(folder.Join(name), TinyRle(4096, 2048));  // 8 M pixels, about 48 MiB decoded
    words.push_back(name);
  }
  WriteFileBytes(folder.Join("huge.bmp"), TinyRle(16384, 16384));
  words.push_back("huge.bmp");
  // A PNG of a few hundred bytes that declares 16384 x 16384: refused at its header.
  WriteFileBytes(folder.Join("short.png"), PngDeclaring(16384, 16384));
  words.push_back("short.png");
  // A 1 x 1 PNG whose image data goes on for 64 MB: converted, the rest not read.
  WriteFileBytes(folder.Join("long.png"), PngWithExtraData(MakePngFile(MakePhotoLike(1, 1, 1)), 64u << 20));
  words.push_back("long.png");
  // Two sparse files of 1,000 MB that are no pictures, in a folder: passed over, read for a block each.
  mkdir(folder.Join("junk").c_str(), 0777);
  for (const char* name : {"junk/a.dat", "junk/b.dat"}) {
    WriteFileBytes(folder.Join(name), {'j', 'u', 'n', 'k'});
    ASSERT_EQ(truncate(folder.Join(name).c_str(), 1000000000), 0);
  }
  words.push_back("junk");

  constexpr uint64_t kLimit = 512 * kMiB;
  RunOptions options;
  options.program = "/usr/bin/prlimit";
  options.timeoutSeconds = 120;
  std::vector<std::string> limited = {"--data=" + std::to_string(kLimit), HUESMITH_CONVERT_PATH};
  limited.insert(limited.end(), words.begin(), words.end());
  const RunResult run = RunHeadless(folder.path, limited, "", options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "huge.bmp: the 16384 x 16384 picture needs about 1.5 GiB of memory to convert, more than the memory "
            "budget of 256 MiB (--memory)\n"
            "short.png: PNG data too short for a 16384 x 16384 picture\n");
  EXPECT_EQ(FolderNames(folder.Join("out")).size(), 13u);
  const std::string json = ReadFileText(folder.Join("r.json"));
  EXPECT_EQ(JsonNumber(json, "memoryBudget"), kLimit / 2);
  EXPECT_LE(JsonNumber(json, "memoryPeak"), kLimit / 2);
  EXPECT_GE(JsonNumber(json, "memoryCost"), uint64_t{4096} * 2048 * 6) << "counted at what it decodes to";
  // The program's own memory beside the pictures': its code, threads and tables.
  EXPECT_LE(static_cast<uint64_t>(run.peakKilobytes) * 1024, kLimit / 2 + 16 * kMiB) << run.peakKilobytes << " KB";
  std::printf("[ memory   ] 12 x 4096 x 2048 RLE, -j 15 under --data=512M: peak %ld KB, budget %llu KB, counted at %llu KB at most\n",
              run.peakKilobytes, static_cast<unsigned long long>(kLimit / 2048),
              static_cast<unsigned long long>(JsonNumber(json, "memoryPeak") / 1024));
}

// What each picture is counted at covers what converting it takes (the
// peak of the process above that of a picture of 16 x 16 with the same
// options), for the decoders and the options that take the most.
TEST(ConvertMemory, APicturesCostCoversWhatItTakes) {
  if (kSanitizedBuild) GTEST_SKIP() << "the sanitizers' own memory says nothing of the program's";
  TempFolder folder;
  WriteFileBytes(folder.Join("tiny.png"), MakePngFile(MakePhotoLike(16, 16, 1)));
  WriteFileBytes(folder.Join("rle.bmp"), TinyRle(2048, 2048));
  // Noise: nearly every pixel a colour of its own, the most the colour search can meet.
  Image noise = MakePhotoLike(1024, 1024, 2);
  std::mt19937 random(3);
  for (std::size_t i = 0; i < noise.rgba.size(); ++i) noise.rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : random());
  WriteFileBytes(folder.Join("noise.png"), MakePngFile(noise));
  WriteFileBytes(folder.Join("noise.tga"), MakeTgaFile(noise, TgaOptions{}));
  WriteFileBytes(folder.Join("noise.jpg"), MakeJpegFile(noise, 95));
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"--auto-brightness"}, {"--dither", "floyd-steinberg"}, {"--dither", "floyd-steinberg", "--metric", "perceptual"},
      {"--preview", "sheets"}, {"--format", "wad", "--force", "-o", "out/x.wad"},
  };
  for (const std::vector<std::string>& optionSet : optionSets) {
    for (const char* picture : {"rle.bmp", "noise.png", "noise.tga", "noise.jpg"}) {
      SCOPED_TRACE(std::string(picture) + " " + (optionSet.empty() ? "" : optionSet[0]));
      const auto peakOf = [&](const char* input) {
        std::vector<std::string> words = {"-q", "-j", "1", "-o", "out", "--report", "r.json"};
        words.insert(words.end(), optionSet.begin(), optionSet.end());
        words.push_back(input);
        const RunResult run = RunConvert(folder.path, words);
        EXPECT_EQ(run.status, 0) << run.errors;
        return run.peakKilobytes;
      };
      const long base = peakOf("tiny.png");
      const long peak = peakOf(picture);
      // What the picture takes; a few hundred kilobytes of the base's vary from run to run.
      const uint64_t taken = static_cast<uint64_t>(std::max(0L, peak - base)) * 1024;
      const uint64_t cost = JsonNumber(ReadFileText(folder.Join("r.json")), "memoryCost");
      EXPECT_GE(cost, taken) << "peak " << peak << " KB above " << base << " KB";
      EXPECT_LE(cost, taken * 4 + 64 * kMiB) << "counted far above what it takes";
    }
  }
}

}  // namespace
