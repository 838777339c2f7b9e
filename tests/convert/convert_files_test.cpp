// What huesmith-convert does with files: the editor's version names, the
// same names with and without --force, nothing partial under a real name
// after a full disk or a signal, and hostile pictures refused with a reason.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/saved_file.h"
#include "tests/convert/convert_support.h"
#include "tests/image/image_builder.h"

namespace {

TEST(ConvertFiles, VersionsTakeTheFirstFreeNameAndNeverOverwrite) {
  TempFolder folder;
  WriteFileBytes(folder.Join("picture.png"), MakePngFile(MakePhotoLike(20, 10, 1)));
  WriteFileBytes(folder.Join("PICTURE2.BMP"), MakeEightBitBmp(8, 8, 1));
  mkdir(folder.Join("out").c_str(), 0777);
  // A name taken in another case counts as taken, as it does for the editor.
  WriteFileBytes(folder.Join("out/PICTUR_0.BMP"), {'k', 'e', 'e', 'p'});
  WriteFileBytes(folder.Join("out/pictur_2.bmp"), {'k', 'e', 'e', 'p'});
  const RunResult run = RunConvert(folder.path, {"-o", "out", "picture.png", "PICTURE2.BMP", "picture.png"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("picture.png  -> out/PICTUR_1.BMP"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("PICTURE2.BMP  -> out/PICTUR_3.BMP"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("picture.png  -> out/PICTUR_4.BMP"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFileText(folder.Join("out/PICTUR_0.BMP")), "keep");
  EXPECT_EQ(ReadFileText(folder.Join("out/pictur_2.bmp")), "keep");

  // With all 36 taken the picture is refused and nothing is touched.
  for (const char version : kVersionCharacters.substr(5)) {
    WriteFileBytes(folder.Join(std::string("out/PICTUR_") + version + ".BMP"), {'k', 'e', 'e', 'p'});
  }
  const RunResult full = RunConvert(folder.path, {"-o", "out", "picture.png"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.errors, "picture.png: all 36 versions out/PICTUR_0.BMP to PICTUR_Z.BMP exist\n");
  EXPECT_EQ(FolderNames(folder.Join("out")).size(), 36u);
}

TEST(ConvertFiles, SameNameRefusesAnExistingFileUnlessForced) {
  TempFolder folder;
  mkdir(folder.Join("a").c_str(), 0777);
  mkdir(folder.Join("b").c_str(), 0777);
  mkdir(folder.Join("out").c_str(), 0777);
  WriteFileBytes(folder.Join("a/skin.png"), MakePngFile(MakePhotoLike(20, 10, 1)));
  WriteFileBytes(folder.Join("b/skin.tga"), MakeTgaFile(MakePhotoLike(20, 10, 2), TgaOptions{}));
  WriteFileBytes(folder.Join("out/skin.bmp"), {'o', 'l', 'd'});

  const RunResult refused = RunConvert(folder.path, {"--same-name", "-o", "out", "a/skin.png"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors, "a/skin.png: out/skin.bmp exists (--force replaces it)\n");
  EXPECT_EQ(ReadFileText(folder.Join("out/skin.bmp")), "old");

  // Two inputs of one run that would take the same name: nothing is written.
  const RunResult both = RunConvert(folder.path, {"--same-name", "--force", "-o", "out", "a/skin.png", "b/skin.tga"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.errors,
            "huesmith-convert: the output out/skin.bmp of b/skin.tga is also the output out/skin.bmp of a/skin.png\n");
  EXPECT_EQ(ReadFileText(folder.Join("out/skin.bmp")), "old");

  // Forced, the file is replaced.
  const RunResult forced = RunConvert(folder.path, {"--same-name", "--force", "-o", "out", "a/skin.png"});
  EXPECT_EQ(forced.status, 0) << forced.errors;
  uint32_t width = 0, height = 0;
  EXPECT_EQ(SavedGameColours(ReadFileBytes(folder.Join("out/skin.bmp")), width, height).size(), 200u);
  EXPECT_EQ(FolderNames(folder.Join("out")), std::vector<std::string>{"skin.bmp"});

  const RunResult png = RunConvert(folder.path, {"--same-name", "--format", "png", "-o", "out", "b/skin.tga"});
  EXPECT_EQ(png.status, 0) << png.errors;
  EXPECT_TRUE(FileExists(folder.Join("out/skin.png")));
}

// Every name in the folder is a whole file the converter wrote; nothing else.
void ExpectOnlyWholeFiles(const std::string& folder, const std::vector<std::string>& allowedNames) {
  for (const std::string& name : FolderNames(folder)) {
    EXPECT_NE(std::find(allowedNames.begin(), allowedNames.end(), name), allowedNames.end()) << "stray file " << name;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> bytes = ReadFileBytes(folder + "/" + name);
    const std::vector<uint8_t> colours = SavedGameColours(bytes, width, height);
    EXPECT_FALSE(colours.empty()) << name << " is not a whole saved file";
    EXPECT_EQ(bytes.size(), SavedFileLength(width, height)) << name;
  }
}

// A file-size limit stands for a full disk: the picture that does not fit is
// refused with the system's reason and leaves nothing behind; the others convert.
TEST(ConvertFiles, FullDiskLeavesNoPartialFile) {
  TempFolder folder;
  WriteFileBytes(folder.Join("big.png"), MakePngFile(MakePhotoLike(400, 300, 1)));   // 121,078 bytes saved
  WriteFileBytes(folder.Join("small.png"), MakePngFile(MakePhotoLike(100, 60, 2)));  // 7,078 bytes saved
  RunOptions options;
  options.fileSizeLimit = 20000;
  for (const char* format : {"bmp", "png"}) {
    const std::string out = std::string("out-") + format;
    const RunResult run = RunConvert(folder.path, {"--format", format, "-o", out, "big.png", "small.png"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "big.png: could not write " + out + "/BIG_0." + (format[0] == 'b' ? "BMP" : "PNG") +
                              ": File too large\n");
    EXPECT_EQ(FolderNames(folder.Join(out)),
              std::vector<std::string>{std::string("SMALL_0.") + (format[0] == 'b' ? "BMP" : "PNG")});
  }
  ExpectOnlyWholeFiles(folder.Join("out-bmp"), {"SMALL_0.BMP"});
  // --same-name --force replacing a file: the old file stays whole.
  mkdir(folder.Join("same").c_str(), 0777);
  WriteFileBytes(folder.Join("same/big.bmp"), {'o', 'l', 'd'});
  const RunResult forced = RunConvert(folder.path, {"--same-name", "--force", "-o", "same", "big.png"}, options);
  EXPECT_EQ(forced.status, 1);
  EXPECT_EQ(ReadFileText(folder.Join("same/big.bmp")), "old");
  EXPECT_EQ(FolderNames(folder.Join("same")), std::vector<std::string>{"big.bmp"});
}

// A user whose umask takes away the owner's read permission still gets the
// files synced at the end: a run that wrote everything ends with 0.
TEST(ConvertFiles, FilesTheOwnerMayNotReadAreStillSynced) {
  TempFolder folder;
  const std::string out = folder.Join("out");
  mkdir(out.c_str(), 0700);
  ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
  RunOptions options;
  options.asNobody = true;
  const mode_t previous = umask(0477);
  const RunResult run =
      RunConvert(folder.path, {"-q", "-o", "out", std::string(HUESMITH_SAMPLE_DIR) + "/TILE.BMP"}, options);
  umask(previous);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  struct stat written {};
  ASSERT_EQ(stat(folder.Join("out/TILE_0.BMP").c_str(), &written), 0);
  EXPECT_EQ(written.st_mode & 0777, 0200u);
}

// A real full disk: a small file system of its own (a tmpfs in a mount
// namespace, where the machine allows one) that holds the small picture but
// not the big one. What it holds afterwards is copied out and checked.
TEST(ConvertFiles, FullFileSystemLeavesNoPartialFile) {
  TempFolder folder;
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace to be had here";
  WriteFileBytes(folder.Join("big.png"), MakePngFile(MakePhotoLike(400, 300, 1)));
  WriteFileBytes(folder.Join("small.png"), MakePngFile(MakePhotoLike(100, 60, 2)));
  mkdir(folder.Join("disk").c_str(), 0777);
  mkdir(folder.Join("copy").c_str(), 0777);
  const std::string script = "cd " + folder.path + " && mount -t tmpfs -o size=64k tmpfs disk || exit 99; " +
                             HUESMITH_CONVERT_PATH + " -o disk big.png small.png 2> errors; echo $? > status; " +
                             "cp -a disk/. copy/";
  const int status = std::system(("unshare -m sh -c '" + script + "'").c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 99) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  EXPECT_EQ(ReadFileText(folder.Join("status")), "1\n");
  EXPECT_EQ(ReadFileText(folder.Join("errors")), "big.png: could not write disk/BIG_0.BMP: No space left on device\n");
  EXPECT_EQ(FolderNames(folder.Join("copy")), std::vector<std::string>{"SMALL_0.BMP"});
  ExpectOnlyWholeFiles(folder.Join("copy"), {"SMALL_0.BMP"});
}

// SIGTERM in the middle of a batch: whatever stands under a real name is whole.
TEST(ConvertFiles, SignalLeavesOnlyWholeFiles) {
  TempFolder folder;
  mkdir(folder.Join("in").c_str(), 0777);
  std::vector<std::string> expected;
  constexpr int kPictures = 16;
  for (int i = 0; i < kPictures; ++i) {
    const std::string name = std::to_string(100 + i) + "p";
    WriteFileBytes(folder.Join("in/" + name + ".png"), MakePngFile(MakePhotoLike(600, 400, static_cast<uint32_t>(i))));
    expected.push_back(name + ".bmp");
  }
  // Killed as soon as the first file stands, and a few milliseconds later,
  // while the others are being converted and written.
  for (const int delayMs : {0, 5, 20}) {
    const std::string out = folder.Join("out" + std::to_string(delayMs));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      freopen("/dev/null", "w", stdout);
      execl(HUESMITH_CONVERT_PATH, HUESMITH_CONVERT_PATH, "-j", "3", "--same-name", "-o", out.c_str(),
            folder.Join("in").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto start = std::chrono::steady_clock::now();
    while (!FileExists(out + "/100p.bmp") && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the batch ended before the signal";
    EXPECT_LT(FolderNames(out).size(), static_cast<std::size_t>(kPictures));
    ExpectOnlyWholeFiles(out, expected);
  }
}

// Hostile and broken files, each refused with its reason in one line, while
// the good picture between them converts; no output for any refused one.
TEST(ConvertFiles, HostilePicturesAreRefusedWithTheirReason) {
  TempFolder folder;
  const Image photo = MakePhotoLike(32, 24, 3);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.push_back({"empty.png", {}});
  std::vector<uint8_t> png = MakePngFile(photo);
  files.push_back({"cut.png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))});
  std::vector<uint8_t> badCrc = png;
  badCrc[29] ^= 0xFF;  // inside the IHDR checksum
  files.push_back({"crc.png", badCrc});
  std::vector<uint8_t> huge = MakeBmpFile(photo, BmpOptions{});
  PatchBytes(huge, 18, 0x7FFFFFFF, 4);
  PatchBytes(huge, 22, 0x7FFFFFFF, 4);
  files.push_back({"huge.bmp", huge});
  BmpOptions rle;
  rle.bits = 8;
  rle.compression = 1;
  std::vector<uint8_t> rleFile = MakeBmpFile(MakeIndexedPattern(32, 24, 200), rle);
  const uint32_t offset = rleFile[10] | rleFile[11] << 8;
  rleFile[offset] = 255;  // a run of 255 pixels in a row of 32
  files.push_back({"run.bmp", rleFile});
  BmpOptions shortPalette;
  shortPalette.bits = 8;
  shortPalette.paletteEntries = 4;
  files.push_back({"palette.bmp", MakeBmpFile(MakeIndexedPattern(32, 24, 200), shortPalette)});
  std::vector<uint8_t> tga = MakeTgaFile(photo, TgaOptions{});
  tga.resize(tga.size() - 100);
  files.push_back({"cut.tga", tga});
  std::vector<uint8_t> jpeg = MakeJpegFile(photo, 90);
  jpeg.resize(jpeg.size() / 3);
  files.push_back({"cut.jpg", jpeg});
  files.push_back({"pipe.png", {}});  // a FIFO no one writes to: refused, not waited on
  files.push_back({"good.png", png});

  std::vector<std::string> words = {"-o", "out"};
  for (const auto& [name, bytes] : files) {
    if (name == "pipe.png") {
      ASSERT_EQ(mkfifo(folder.Join(name).c_str(), 0666), 0);
    } else {
      WriteFileBytes(folder.Join(name), bytes);
    }
    words.push_back(name);
  }
  RunOptions options;
  options.timeoutSeconds = 60;
  const RunResult run = RunConvert(folder.path, words, options);
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = run.errors.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(run.errors.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), files.size() - 1) << run.errors;
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    const std::string prefix = files[i].first + ": ";
    EXPECT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i];
    EXPECT_GT(lines[i].size(), prefix.size() + 5) << "a reason is given: " << lines[i];
  }
  EXPECT_EQ(FolderNames(folder.Join("out")), std::vector<std::string>{"GOOD_0.BMP"});
}

}  // namespace
