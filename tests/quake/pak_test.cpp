// Archives built byte by byte (tests/quake/game_file_builder.h): the
// directory read from memory and from a file (its directory alone), members
// selected by path, and a command line's archive:member names split.
#include "quake/pak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quake/member_path.h"
#include "quake/pak_file.h"
#include "tests/image/image_test_support.h"
#include "tests/quake/game_file_builder.h"

namespace {

// Sends one fixed set of six members through the archive code: BuildPak turns it into bytes, and
// the tests hold what the readers give back against the same set. Tests refer to members by
// position, so a new one belongs at the end, and even there it changes the expected result of the
// empty path. The file tests write the archive into a TempFolder first, as ReadPakListing and
// ReadPakMember take a path. SplitMemberPath is also tried on real files, because its answer
// depends on which of them exist.
const std::vector<BuiltMember> kMembers = {
    {"gfx/conback.lmp", BuildPictureLump(4, 2, PatternPixels(4, 2, 1))},
    {"maps/e1m1.bsp", BuildBsp("29", {})},
    {"maps/E1M2.bsp", std::vector<uint8_t>(70, 3)},
    {"progs/player.mdl", BuildMdl(8, 4, {{{PatternPixels(8, 4, 2)}, false}})},
    {"gfx.wad", BuildWad({{"conchars", 0x44, PatternPixels(128, 128, 0)}})},
    {"empty.cfg", {}},
};

TEST(Pak, DirectoryNamesEveryMemberAndItsBytes) {
  const std::vector<uint8_t> archive = BuildPak(kMembers);
  const PakDirectory directory = ReadPak(archive);
  ASSERT_TRUE(directory.read) << directory.problem;
  ASSERT_EQ(directory.members.size(), kMembers.size());
  for (std::size_t i = 0; i < kMembers.size(); ++i) {
    const PakMember& member = directory.members[i];
    EXPECT_EQ(member.path, kMembers[i].path);
    // Fatal, as the comparison below reads as many bytes as were put in, whatever size the
    // directory gives; for empty.cfg both ranges are empty.
    ASSERT_EQ(member.size, kMembers[i].data.size());
    EXPECT_TRUE(std::equal(kMembers[i].data.begin(), kMembers[i].data.end(), archive.begin() + member.offset));
  }
}

TEST(Pak, APathSelectsItsMemberOrEveryMemberInItsFolder) {
  const PakDirectory directory = ReadPak(BuildPak(kMembers));
  // The numbers are positions in kMembers, in directory order. A path that matches nothing gives
  // an empty list, while an empty path selects the whole archive.
  const struct {
    const char* path;
    std::vector<std::size_t> selected;
  } cases[] = {
      {"maps/e1m1.bsp", {1}},      // exactly
      {"MAPS/E1M1.BSP", {1}},      // ignoring case where nothing matches exactly
      {"maps", {1, 2}},            // a folder
      {"maps/", {1, 2}},
      {"Progs", {3}},
      {"gfx", {0}},                // the folder, not gfx.wad
      {"gfx.wad", {4}},
      {"", {0, 1, 2, 3, 4, 5}},
      {"sound", {}},
      {"maps/e1m", {}},            // no part of a name
  };
  for (const auto& select : cases) EXPECT_EQ(SelectPakMembers(directory, select.path), select.selected) << select.path;
}

TEST(PakFile, ListingReadsTheHeaderAndDirectoryOnlyAndMembersOneByOne) {
  TempFolder folder;
  const std::string path = folder.Join("pak0.pak");
  WriteBytes(path, BuildPak(kMembers));
  const PakListing listing = ReadPakListing(path);
  ASSERT_TRUE(listing.directory.read) << listing.directory.problem;
  EXPECT_EQ(listing.directory.members.size(), kMembers.size());
  // The header takes 12 bytes and each directory entry 64, so six members make 396; a higher count
  // would mean that member data was read as well.
  EXPECT_EQ(listing.bytesRead, 12 + 64 * kMembers.size());
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ReadPakMember(path, listing.directory.members[3], bytes), "");
  EXPECT_EQ(bytes, kMembers[3].data);

  EXPECT_EQ(ReadPakListing(folder.Join("missing.pak")).directory.problem, "No such file or directory");
  EXPECT_EQ(ReadPakListing(folder.path).directory.problem, "not a plain file");
  // Cut short after it was listed.
  WriteBytes(path, std::vector<uint8_t>(20, 0));
  // The listing still holds the old offset and size, which a file of 20 bytes cannot satisfy. The
  // buffer is still full from the read above, so the check after this one shows that a failed read
  // empties it.
  EXPECT_EQ(ReadPakMember(path, listing.directory.members[3], bytes),
            "the archive is shorter than its directory says (cut short since it was listed?)");
  EXPECT_TRUE(bytes.empty());
}

TEST(MemberPath, AnArchiveAndAMemberAreToldFromANameWithAColon) {
  TempFolder folder;
  WriteBytes(folder.Join("pak0.pak"), BuildPak(kMembers));
  WriteBytes(folder.Join("odd:name.pak"), BuildPak(kMembers));
  // A single byte is no archive, yet odd:other is split after it: being a plain file decides, not
  // the content.
  WriteBytes(folder.Join("odd"), {1});
  WriteBytes(folder.Join("shot:1.png"), {1});
  const std::string at = folder.path + "/";
  const struct {
    std::string argument;
    MemberPath expected;
  } cases[] = {
      {at + "pak0.pak", {at + "pak0.pak", "", false}},
      {at + "pak0.pak:maps/e1m1.bsp", {at + "pak0.pak", "maps/e1m1.bsp", true}},
      {at + "pak0.pak:", {at + "pak0.pak", "", true}},
      {at + "shot:1.png", {at + "shot:1.png", "", false}},                       // a plain file, ':' and all
      {at + "odd:name.pak:gfx/a.lmp", {at + "odd:name.pak", "gfx/a.lmp", true}},  // the longest file before a ':'
      {at + "odd:other", {at + "odd", "other", true}},
      {at + "missing.pak:maps/e1m1.bsp", {at + "missing.pak:maps/e1m1.bsp", "", false}},
      {folder.path + ":x", {folder.path + ":x", "", false}},                      // a folder is no archive
  };
  for (const auto& split : cases) {
    const MemberPath path = SplitMemberPath(split.argument);
    EXPECT_EQ(path.file, split.expected.file) << split.argument;
    EXPECT_EQ(path.member, split.expected.member) << split.argument;
    // pak0.pak and pak0.pak: both give an empty member, and only this flag tells them apart.
    EXPECT_EQ(path.hasMember, split.expected.hasMember) << split.argument;
  }
}

}  // namespace
