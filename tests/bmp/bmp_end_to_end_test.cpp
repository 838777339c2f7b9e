// The reader's refusals, warnings and errors and the writer's versions, as a
// user sees them: the headless program run in a fresh folder with a key script.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "palette/reference_palette.h"
#include "tests/test_support.h"

namespace {

// Answers the folder dialog: OUT is created, or added to when it exists.
constexpr const char* kNewFolder = "OUT\n";
// The A is a single key with no ENTER after it, so the next character a test appends already goes
// to the editor.
constexpr const char* kAddToFolder = "OUT\nA";

// The bytes depend on the index alone, so two calls with the same size give the same picture. The
// sum is cut to a byte: the first values are 0, 5, 10, 16, and index 48 gives 240 + 16 = 256,
// stored as 0.
std::vector<uint8_t> Pattern(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 5 + i / 3);
  return pixels;
}

// The file is 1078 bytes of header and palette, then the rows, each padded to a multiple of 4
// bytes: 2x2 gives 1078 + 2 * 4 = 1086.
std::vector<uint8_t> Picture(uint32_t width, uint32_t height) {
  return MakeBmp(width, height, {}, Pattern(width, height));
}

// A 1x1 picture whose header declares another size and depth.
std::vector<uint8_t> Declared(uint32_t width, uint32_t height, uint16_t bits) {
  // Only the header fields change; the pixel data stays that of the 1x1 picture. This suits cases
  // the reader must turn down on the header alone, without needing a file of the declared size.
  std::vector<uint8_t> bytes = MakeBmp(1, 1, {}, {});
  PutLittle32(bytes, 18, width);
  PutLittle32(bytes, 22, height);
  PutLittle16(bytes, 28, bits);
  return bytes;
}

// Works on its own copy of the bytes. The length must not exceed the picture's, since resize would
// then append zeros instead of cutting.
std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

// Offsets count from the start of the file. The tests read 2 (file size), 10 (where the pixels
// begin), 18 (width) and 34 (size of the pixel data).
uint32_t Field(const std::vector<uint8_t>& bytes, std::size_t offset) {
  return Little32(bytes, offset);
}

// GoogleTest builds a new fixture for each test, so each starts in an empty folder. Runs within
// one test share that folder, which lets a second run read what the first one saved.
class BmpEndToEndTest : public ::testing::Test {
 protected:
  // The folder as the program's CurrentDirectory reports it.
  std::string Directory() const { return std::filesystem::canonical(folder_.path).string(); }

  void Put(const std::string& name, const std::vector<uint8_t>& bytes) { WriteFileBytes(folder_.Join(name), bytes); }

  RunResult Run(const std::vector<std::string>& words, const std::string& script, const RunOptions& options = {}) {
    return RunHeadless(folder_.path, words, script, options);
  }

  // The first three lines of the error report.
  std::string Report(const std::string& where, int error, int area) const {
    // The spacing is part of the match: error 5 in area 30 gives "Error: # 5  in Area # 30 " with
    // two spaces before "in" and one before the line's end.
    return "(" + where + ")\n\nError: # " + std::to_string(error) + "  in Area # " + std::to_string(area) + " \n";
  }

  TempFolder folder_;
};

TEST_F(BmpEndToEndTest, MissingPictureIsRefusedAndTheRunGoesOn) {
  std::filesystem::create_directory(folder_.Join("SUB"));
  // This file does exist, so its "does not exist!" below comes from the leading dot in its name
  // and not from a missing file.
  Put(".HIDDEN.BMP", Picture(2, 2));
  // Each of the three ENTERs ends the key wait of one refusal. The names typed in lower case are
  // expected back in upper case, with the backslash kept.
  const RunResult result = Run({"PICTURE.BMP", "sub\\picture.bmp", ".hidden.bmp"}, std::string(kNewFolder) + "\n\n\n");
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_NE(result.output.find("\nAnalyse: Analysing PICTURE.BMP\n" + Directory() +
                               "/PICTURE.BMP does not exist!\n\nPRESS ANY KEY...\n"),
            std::string::npos)
      << result.output;
  // A name with a folder is shown as it stands in the list.
  EXPECT_NE(result.output.find("\nSUB\\PICTURE.BMP does not exist!\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(Directory() + "/.HIDDEN.BMP does not exist!\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Thanx for using HUESMITH!"), std::string::npos) << result.output;
}

// Each picture is read on its own in a run of its own.
TEST_F(BmpEndToEndTest, RefusalsWarningsAndErrorsOfTheReader) {
  const std::string kSizeMessage =
      "\nSorry, in this version of HUESMITH the maximum size of bitmaps is 320x200!\n\nPICTURE.BMP is ";
  const std::string kDepthMessage = "\nSorry, the Bitmap MUST be indexed 256 color (8 bit).\n\nPICTURE.BMP has ";
  const std::string kKeyWait = "!\n\nDestroy any key...\n";
  // Pieces of the size and the depth refusal. A case expecting one of them names the other as
  // notShown, which proves that the reader stops at the first refusal.
  const std::string kSpace = "Sorry, in this version";
  const std::string kDepth = "MUST be indexed";

  // The engine's line must follow the name directly, so a warning printed between them breaks the
  // match.
  const std::string kAccepted = "PICTURE.BMP\nEngine: Updating Palette\n";
  std::vector<uint8_t> trailing = Picture(3, 2);
  trailing.push_back(0);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool crazy;
    std::string shown;     // must appear in the transcript, when no error report is due
    std::string notShown;  // must not appear
    int error;             // the error the report shows, 0 when there is none
  };
  // The header takes 54 bytes and the palette 256 * 4, together 1078. At 1076 bytes the last entry
  // lacks a colour byte, which is error 5; at 1077 only its unused fourth byte is missing, which
  // is a warning. Size is tested before depth, so 640x480 at 24 bits gets the size message until
  // -CRAZY lifts that limit. What remains then is the cell count (width + 1) * (height + 1): 257 *
  // 257 = 66049 is too many, 401 * 161 = 64561 fits. Height is printed unsigned, depth signed.
  const Case cases[] = {
      {"320x200", Picture(320, 200), false, kAccepted, "Analyse: File", 0},
      {"321x200", Declared(321, 200, 8), false, kSizeMessage + "321x200" + kKeyWait, kDepth, 0},
      {"320x201", Declared(320, 201, 8), false, kSizeMessage + "320x201" + kKeyWait, kDepth, 0},
      {"negative height", Declared(2, static_cast<uint32_t>(-2), 8), false, kSizeMessage + "2x4294967294" + kKeyWait, kDepth, 0},
      {"24-bit", Declared(2, 2, 24), false, kDepthMessage + "24 bits per pixel.\n\nDestroy any key...\n", kSpace, 0},
      {"negative depth", Declared(2, 2, static_cast<uint16_t>(-8)), false, kDepthMessage + "-8 bits per pixel.\n", kSpace, 0},
      {"640x480 24-bit", Declared(640, 480, 24), false, kSizeMessage + "640x480" + kKeyWait, kDepth, 0},
      {"640x480 24-bit -CRAZY", Declared(640, 480, 24), true, kDepthMessage + "24 bits per pixel.\n", kSpace, 0},
      {"53 bytes", Prefix(Picture(2, 2), 53), false, "", "Analyse: File", 5},
      {"54 bytes", Prefix(Picture(2, 2), 54), false, "", "Analyse: File", 5},
      {"1076 bytes", Prefix(Picture(2, 2), 1076), false, "", "Analyse: File", 5},
      {"1077 bytes", Prefix(Picture(2, 2), 1077), false, "PICTURE.BMP\nInit: Headersize-Error\nAnalyse: FileTooShort-Error\nEngine:", "Error: #", 0},
      {"1078 bytes", Prefix(Picture(2, 2), 1078), false, "PICTURE.BMP\nAnalyse: FileTooShort-Error\nEngine:", "Headersize", 0},
      {"pixels end early", Prefix(Picture(4, 4), 1078 + 9), false, "PICTURE.BMP\nAnalyse: FileTooShort-Error\nEngine:", "FileTooLong", 0},
      {"trailing bytes", trailing, false, "PICTURE.BMP\nAnalyse: FileTooLong\nEngine:", "FileTooShort", 0},
      {"256x256 -CRAZY", Declared(256, 256, 8), true, "", kSpace, 9},
      {"400x160 -CRAZY", Picture(400, 160), true, kAccepted, "Analyse: File", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With a folder per case OUT never exists yet, so the one answer in kNewFolder always fits the
    // dialog.
    TempFolder folder;
    WriteFileBytes(folder.Join("PICTURE.BMP"), c.bytes);
    std::vector<std::string> words = {"PICTURE.BMP"};
    if (c.crazy) words.push_back("-crazy");
    // The ENTER ends a refusal's key wait or the editor of an accepted picture.
    const RunResult result = RunHeadless(folder.path, words, std::string(kNewFolder) + "\n");
    EXPECT_EQ(result.status, c.error == 0 ? 0 : 1) << result.output << result.errors;
    // The report holds the path of this case's folder, known only now, so it cannot stand in the
    // table.
    std::string shown = c.shown;
    if (c.error != 0) shown = Report(std::filesystem::canonical(folder.path).string() + "/PICTURE.BMP", c.error, 30);
    EXPECT_NE(result.output.find(shown), std::string::npos) << result.output;
    // notShown must not be empty in any case: find reports an empty string at position 0, and the
    // check would fail.
    EXPECT_EQ(result.output.find(c.notShown), std::string::npos) << result.output;
  }
}

TEST_F(BmpEndToEndTest, UnreadablePictureEndsInTheErrorReportOfTheReader) {
  Put("PICTURE.BMP", Picture(2, 2));
  chmod(folder_.Join("PICTURE.BMP").c_str(), 0);
  RunOptions options;
  // Root can open a file whatever its mode bits say, so mode 0 alone would not stop a run started
  // by root.
  options.asNobody = true;
  const RunResult result = Run({"PICTURE.BMP"}, kNewFolder, options);
  EXPECT_EQ(result.status, 1) << result.output << result.errors;
  EXPECT_NE(result.output.find(Report(Directory() + "/PICTURE.BMP", 75, 30)), std::string::npos) << result.output;
}

// The saved file of a picture drawn in the game's own colours is the same
// picture; the status lines and the header are those of the layout.
TEST_F(BmpEndToEndTest, SavedPictureHasTheLayoutAndIsReadBackWithoutWarning) {
  // Must come before the loop, which copies the colours out of TheTables.
  LoadReferencePalette();
  std::vector<std::array<uint8_t, 3>> palette;
  for (const auto& entry : TheTables.ReferencePalette) {
    // Blue, green, red is the order in which a BMP palette entry stores its bytes.
    palette.push_back({static_cast<uint8_t>(entry[kBlue]), static_cast<uint8_t>(entry[kGreen]),
                       static_cast<uint8_t>(entry[kRed])});
  }
  // Only colours of the rows allowed at start-up (0 to 13) that no lower
  // index repeats, so that each maps onto itself.
  std::vector<uint8_t> ownColours;
  // 14 rows of 16 colours make 224 indexes.
  for (int i = 0; i < 224; ++i) {
    bool first = true;
    for (int j = 0; j < i; ++j) first = first && palette[static_cast<std::size_t>(j)] != palette[static_cast<std::size_t>(i)];
    if (first) ownColours.push_back(static_cast<uint8_t>(i));
  }
  std::vector<uint8_t> pixels(320 * 200);
  // The i / 320 term moves each row on by one colour. Without it, and with all 224 colours in use,
  // every row would be alike, since 320 * 7 = 2240 is a multiple of 224.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = ownColours[(i * 7 + i / 320) % ownColours.size()];
  const std::vector<uint8_t> input = MakeBmp(320, 200, palette, pixels);
  Put("PICTURE.BMP", input);

  const RunResult saved = Run({"PICTURE.BMP"}, std::string(kNewFolder) + "S{ESC}");
  EXPECT_EQ(saved.status, 0) << saved.output << saved.errors;
  // 1078 + 320 * 200 = 65078; a width of 320 needs no padding.
  EXPECT_NE(saved.output.find("OldPicSize X/Y:  320 x 200 \n"
                              "NewPicSize X/Y:  320 x 200 \n"
                              "NewFile: NewFileLength = 65078 \n"
                              "OldFileSize:        65078  65078 \n"
                              "NewFileSize:        65078  65078 \n"),
            std::string::npos)
      << saved.output;
  // The base name is cut to six characters before the underscore and the version: PICTURE becomes
  // PICTUR_0.
  const std::vector<uint8_t> output = ReadFileBytes(folder_.Join("OUT/PICTUR_0.BMP"));
  ASSERT_EQ(output.size(), 65078u);
  EXPECT_EQ(output, input);
  // Checked against plain numbers as well, because the comparison above would also pass if MakeBmp
  // and the writer shared a mistake.
  EXPECT_EQ(Field(output, 2), 65078u);
  EXPECT_EQ(Field(output, 10), 1078u);
  EXPECT_EQ(Field(output, 34), 64000u);

  const RunResult readBack = Run({"OUT/PICTUR_0.BMP"}, std::string(kAddToFolder) + "{ESC}");
  EXPECT_EQ(readBack.status, 0) << readBack.output << readBack.errors;
  EXPECT_NE(readBack.output.find("Analyse: Analysing OUT/PICTUR_0.BMP\nEngine: Updating Palette\n"), std::string::npos) << readBack.output;
}

// Both names shorten to PICTUR, so they draw on the same versions. With 0 and 2 taken, the first
// save gets 1 and the second 3.
TEST_F(BmpEndToEndTest, VersionsFillGapsAndShareOneSequencePerBase) {
  std::filesystem::create_directory(folder_.Join("OUT"));
  Put("OUT/PICTUR_0.BMP", {'o', 'l', 'd'});
  Put("OUT/PICTUR_2.BMP", {'o', 'l', 'd'});
  Put("PICTURE1.BMP", Picture(4, 2));
  Put("PICTURE2.BMP", Picture(5, 3));
  // S saves the first picture, ENTER moves on to the second, S saves that one and ESC ends the
  // run.
  const RunResult result = Run({"PICTURE1.BMP", "PICTURE2.BMP"}, std::string(kAddToFolder) + "S\nS{ESC}");
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  EXPECT_EQ(ReadFileText(folder_.Join("OUT/PICTUR_0.BMP")), "old");
  EXPECT_EQ(ReadFileText(folder_.Join("OUT/PICTUR_2.BMP")), "old");
  // The widths 4 and 5 tell which picture went into which version.
  EXPECT_EQ(Field(ReadFileBytes(folder_.Join("OUT/PICTUR_1.BMP")), 18), 4u);
  EXPECT_EQ(Field(ReadFileBytes(folder_.Join("OUT/PICTUR_3.BMP")), 18), 5u);
  EXPECT_FALSE(FileExists(folder_.Join("OUT/PICTUR_4.BMP")));
}

TEST_F(BmpEndToEndTest, ThirtySeventhSaveWritesNothing) {
  Put("SKIN.BMP", Picture(3, 3));
  // The versions run from 0 to 9 and A to Z, 36 in all, so the last S finds no free name.
  const RunResult result = Run({"SKIN.BMP"}, std::string(kNewFolder) + std::string(37, 'S') + "{ESC}");
  EXPECT_EQ(result.status, 0) << result.output << result.errors;
  const std::string versions = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (char version : versions) {
    // A row of 3 pixels is padded to 4 bytes, giving 1078 + 12 = 1090.
    EXPECT_EQ(ReadFileBytes(folder_.Join(std::string("OUT/SKIN_") + version + ".BMP")).size(), 1078u + 4 * 3) << version;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Join("OUT")), {}), 36);
  const std::string message = "NewFile: All 36 versions exist, nothing saved\n";
  const std::size_t at = result.output.find(message);
  EXPECT_NE(at, std::string::npos) << result.output;
  // The message may appear only once, for the last save. If it is missing altogether, npos + 1
  // wraps to 0 and this search finds nothing either, so only the check above fails.
  EXPECT_EQ(result.output.find(message, at + 1), std::string::npos);
}

// The report names the output folder as the current directory: that is
// where the write failed. The partly written file stays.
TEST_F(BmpEndToEndTest, FullDiskEndsInErrorSixtyOneInAreaEightyFour) {
  Put("PICTURE.BMP", Picture(320, 200));
  RunOptions options;
  // The saved version would need 65078 bytes, so the write is bound to fail partway.
  options.fileSizeLimit = 4000;
  const RunResult result = Run({"PICTURE.BMP"}, std::string(kNewFolder) + "S{ESC}", options);
  EXPECT_EQ(result.status, 1) << result.output << result.errors;
  EXPECT_NE(result.output.find(Report(Directory() + "/OUT/PICTURE.BMP", 61, 84)), std::string::npos) << result.output;
  // Nothing of the cut-short version stays, under its name or any other.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Join("OUT")), {}), 0);
}

}  // namespace
