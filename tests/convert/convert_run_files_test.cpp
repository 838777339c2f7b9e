// The run's own files: a file the run may write that is one of its inputs,
// masks, outputs, preview sheets, folders or its report, by path or through
// links, stops the run before anything (status 2), and every file stays as
// it was; a mask named as an input is refused with that reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tests/image/image_builder.h"

namespace {

namespace fs = std::filesystem;

// FNV-1a over the bytes: the checksum of a file's content.
uint64_t Checksum(const std::vector<uint8_t>& bytes) {
  // Unsigned 64-bit arithmetic wraps around by definition, so the product needs no wider type.
  // Empty content gives this starting value unchanged.
  uint64_t hash = 14695981039346656037u;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211u;
  return hash;
}

// Every entry under the folder, links not followed: a file's size and
// checksum, a link's target, a folder's mark.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  // The iterator does not descend into linked folders by default. The link here, which points to
  // its own folder, would otherwise lead the walk back into the files it has already seen.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = fs::relative(entry.path(), folder).string();
    // The test for a link has to come first: is_directory follows links, so here would be taken
    // for a folder and link.json would be read as the file it points to.
    if (entry.is_symlink()) {
      entries[path] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[path] = "folder";
    } else {
      const std::vector<uint8_t> bytes = ReadFileBytes(entry.path().string());
      // The text holds both figures so that a failed comparison of two snapshots shows which file
      // changed and whether its length did.
      entries[path] = std::to_string(bytes.size()) + " bytes, checksum " + std::to_string(Checksum(bytes));
    }
  }
  return entries;
}

// The files every case starts from: pictures, a mask beside one, a mask of
// its own, an earlier run's version, a report, links and a hard link.
void MakeFiles(const TempFolder& folder) {
  const std::vector<uint8_t> picture = MakeEightBitBmp(16, 16, 1);
  const std::vector<uint8_t> png = MakePngFile(MakePhotoLike(16, 16, 2));
  WriteFileBytes(folder.Join("in1.bmp"), picture);
  // The two names differ only in their extension: converted to PNG under its own name into the
  // same folder, a.bmp would land on a.png. The pair m.bmp and m.png does the same for a file
  // given with --glow.
  WriteFileBytes(folder.Join("a.bmp"), picture);
  WriteFileBytes(folder.Join("a.png"), png);
  WriteFileBytes(folder.Join("m.bmp"), picture);
  WriteFileBytes(folder.Join("m.png"), png);
  // BMP bytes under a .wad name, so that one path can be given both as the picture to read and as
  // the WAD file to write.
  WriteFileBytes(folder.Join("pic.wad"), picture);
  WriteFileBytes(folder.Join("wall.png"), png);
  // This name makes the file the glow mask of wall.png without any --glow option.
  WriteFileBytes(folder.Join("wall_glow.png"), png);
  WriteFileBytes(folder.Join("report.json"), {'{', '}'});
  WriteFileBytes(folder.Join("other.json"), {'{', '}'});
  // 768 bytes are 256 colours of three bytes each.
  WriteFileBytes(folder.Join("pal.lmp"), std::vector<uint8_t>(768, 7));
  for (const char* name : {"a", "b", "out", "sheets", "sub"}) mkdir(folder.Join(name).c_str(), 0777);
  // The same name in two folders: with --same-name and one output folder, both pictures would be
  // saved as out/skin.bmp.
  WriteFileBytes(folder.Join("a/skin.png"), png);
  WriteFileBytes(folder.Join("b/skin.png"), png);
  WriteFileBytes(folder.Join("out/IN1_1.BMP"), picture);
  // The target is relative, so it resolves inside the temporary folder, and here/in1.bmp is a
  // second spelling of in1.bmp.
  symlink(".", folder.Join("here").c_str());
  symlink("other.json", folder.Join("link.json").c_str());
  // A hard link shares the file itself, not its path, so no comparison of names can tell that
  // hard.json is in1.bmp. The call needs in1.bmp to exist already, hence its place after the
  // writes.
  link(folder.Join("in1.bmp").c_str(), folder.Join("hard.json").c_str());
}

TEST(ConvertRunFiles, EveryCollisionStopsTheRunWithNothingWritten) {
  // One command line and the refusal it must give. The problem is the message without the
  // program's name in front and the line break behind, which the check adds.
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string problem;
  };
  // Messages repeat paths as the command line spells them: here/in1.bmp stays here/in1.bmp, and
  // only the hard link adds "through a link". With versioned names, in1.bmp may become any IN1_
  // version in out, so a report there is refused both for IN1_1.BMP, which exists, and for
  // in1_0.bmp, which does not exist yet and is in lower case. The cases with --force show that
  // leave to overwrite does not lift the refusal.
  const Case cases[] = {
      {"report is an input", {"--report", "in1.bmp", "in1.bmp"}, "the report in1.bmp is also the input in1.bmp"},
      {"report is an input through a folder link",
       {"--report", "in1.bmp", "here/in1.bmp"},
       "the report in1.bmp is also the input here/in1.bmp"},
      {"report is an input through a hard link",
       {"--report", "hard.json", "in1.bmp"},
       "the report hard.json is also the input in1.bmp, through a link"},
      {"report is an input found in a folder", {"--report", "a/skin.png", "a"}, "the report a/skin.png is also the input a/skin.png"},
      {"report is a glow mask", {"--glow", "m.png", "--report", "m.png", "in1.bmp"},
       "the report m.png is also the glow mask m.png"},
      {"report is the mask beside a picture",
       {"--report", "wall_glow.png", "wall.png"},
       "the report wall_glow.png is also the glow mask wall_glow.png"},
      {"report is an earlier run's version",
       {"-o", "out", "--report", "out/IN1_1.BMP", "in1.bmp"},
       "the report out/IN1_1.BMP takes the name of a version the output of in1.bmp may take"},
      {"report is a version yet to be written",
       {"-o", "out", "--report", "out/in1_0.bmp", "in1.bmp"},
       "the report out/in1_0.bmp takes the name of a version the output of in1.bmp may take"},
      {"report is a preview sheet's version",
       {"-o", "out", "--preview", "sheets", "--report", "sheets/IN1_0.PNG", "in1.bmp"},
       "the report sheets/IN1_0.PNG takes the name of a version the preview sheet of in1.bmp may take"},
      {"report is a same-name output",
       {"--same-name", "-o", "out", "--report", "out/in1.bmp", "in1.bmp"},
       "the report out/in1.bmp is also the output out/in1.bmp of in1.bmp"},
      {"report is the WAD file",
       {"--format", "wad", "-o", "out/t.wad", "--report", "out/t.wad", "in1.bmp"},
       "the report out/t.wad is also the WAD file out/t.wad"},
      {"report is the output folder", {"-o", "out", "--report", "out", "in1.bmp"}, "the report out is a folder"},
      {"report is a link", {"--report", "link.json", "in1.bmp"},
       "the report link.json is a link, and the report is not written through one"},
      {"report's folder is missing",
       {"--report", "gone/r.json", "in1.bmp"},
       "the report's folder gone does not exist"},
      {"output is another input",
       {"--same-name", "--force", "--format", "png", "-o", ".", "a.bmp", "a.png"},
       "the output a.png of a.bmp is also the input a.png"},
      {"output is another input through a folder link",
       {"--same-name", "--force", "--format", "png", "-o", "here", "a.bmp", "a.png"},
       "the output here/a.png of a.bmp is also the input a.png"},
      {"output is its own input", {"--same-name", "-o", ".", "a.bmp"}, "the output a.bmp of a.bmp is also the input a.bmp"},
      {"output is a glow mask",
       {"--glow", "m.png", "--same-name", "--force", "--format", "png", "-o", ".", "m.bmp"},
       "the output m.png of m.bmp is also the glow mask m.png"},
      {"two outputs are one",
       {"--same-name", "--force", "-o", "out", "a/skin.png", "b/skin.png"},
       "the output out/skin.bmp of b/skin.png is also the output out/skin.bmp of a/skin.png"},
      {"preview sheet is an input",
       {"--same-name", "--force", "-o", "out", "--preview", ".", "a.png"},
       "the preview sheet a.png of a.png is also the input a.png"},
      {"WAD file is an input", {"--format", "wad", "--force", "-o", "pic.wad", "pic.wad"},
       "the WAD file pic.wad is also the input pic.wad"},
      {"report is the palette", {"--palette", "pal.lmp", "--report", "pal.lmp", "in1.bmp"},
       "the report pal.lmp is also the palette pal.lmp"},
      {"palette written over the palette read",
       {"--palette", "pal.lmp", "--format", "palette", "--force", "-o", "pal.lmp"},
       "the palette file pal.lmp is also the palette pal.lmp"},
      {"colour map written over the palette read",
       {"--palette", "here/pal.lmp", "--format", "colormap", "--force", "-o", "pal.lmp"},
       "the colour map file pal.lmp is also the palette here/pal.lmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets fresh files, so a case that did write something could not change the outcome
    // of the next one.
    TempFolder folder;
    MakeFiles(folder);
    // Taken after the files are made and before the run, so that only the run's own doings can
    // make the later snapshot differ. A new output, sheet or report would add an entry, and an
    // overwritten file would change its checksum.
    const std::map<std::string, std::string> before = Snapshot(folder.path);
    const RunResult run = RunConvert(folder.path, c.words);
    EXPECT_EQ(run.status, 2);
    // The whole error text is compared, so a second message or a picture's own error after the
    // first would fail the case too.
    EXPECT_EQ(run.errors, "huesmith-convert: " + c.problem + "\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(Snapshot(folder.path), before);
  }
}

// A mask is no picture of its own: found in a folder it is passed over, as
// before; named as an input it is refused with that reason, the other
// pictures still converted; two masks beside one picture refuse that
// picture, and neither mask is converted as a picture.
TEST(ConvertRunFiles, AMaskNamedAsAnInputIsRefusedWithItsReason) {
  TempFolder folder;
  MakeFiles(folder);
  mkdir(folder.Join("art").c_str(), 0777);
  const std::vector<uint8_t> png = MakePngFile(MakePhotoLike(16, 16, 3));
  // Three situations in one folder: wall has one mask, door has two whose names differ in case and
  // extension, and floor has none.
  for (const char* name : {"art/wall.png", "art/wall_glow.png", "art/door.png", "art/door_glow.png",
                           "art/door_GLOW.tga", "art/floor.png"}) {
    WriteFileBytes(folder.Join(name), png);
  }
  // The mask is both the value of --glow and an input. Status 1, not 2, because only that input is
  // refused: in1.bmp still gets its version in o1.
  const RunResult named = RunConvert(folder.path, {"-q", "--glow", "m.png", "-o", "o1", "m.png", "in1.bmp"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.errors, "m.png: it is the --glow mask, not a picture to convert of its own\n");
  EXPECT_EQ(FolderNames(folder.Join("o1")), std::vector<std::string>{"IN1_0.BMP"});

  // No --glow here: wall_glow.png is known as a mask by its name beside wall.png, and the message
  // names the picture it belongs to.
  const RunResult beside = RunConvert(folder.path, {"-q", "-o", "o2", "wall.png", "wall_glow.png"});
  EXPECT_EQ(beside.status, 1);
  EXPECT_EQ(beside.errors, "wall_glow.png: it is the glow mask of wall.png, not a picture to convert of its own\n");
  EXPECT_EQ(FolderNames(folder.Join("o2")), std::vector<std::string>{"WALL_0.BMP"});

  // Nobody named the masks, so they bring no message; the one error is for door.png, which cannot
  // choose between its two. The masks are listed in byte order, where the capital G comes before
  // the small g.
  const RunResult inFolder = RunConvert(folder.path, {"-q", "-o", "o3", "art"});
  EXPECT_EQ(inFolder.status, 1);
  EXPECT_EQ(inFolder.errors, "art/door.png: more than one glow mask beside it: door_GLOW.tga and door_glow.png\n");
  EXPECT_EQ(FolderNames(folder.Join("o3")), (std::vector<std::string>{"FLOOR_0.BMP", "WALL_0.BMP"}));

  // Now a mask of the undecided pair is named as well. It gets a line of its own, worded "one of
  // the glow masks", since door.png has no single mask.
  const RunResult twoNamed = RunConvert(folder.path, {"-q", "-o", "o4", "art/door.png", "art/door_glow.png"});
  EXPECT_EQ(twoNamed.status, 1);
  EXPECT_EQ(twoNamed.errors,
            "art/door.png: more than one glow mask beside it: door_GLOW.tga and door_glow.png\n"
            "art/door_glow.png: it is one of the glow masks beside art/door.png, not a picture to convert of its own\n");
  // Both inputs were refused, so no version may have been saved.
  EXPECT_TRUE(FolderNames(folder.Join("o4")).empty());
}

}  // namespace
