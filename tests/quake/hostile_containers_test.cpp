// Cut short and lying game files: each refused with its reason (or, for a
// damaged lump of a sound file, listed with it), and none of them makes a
// reader take memory its file could not fill.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <ostream>
#include <string>
#include <vector>

#include "quake/bsp_textures.h"
#include "quake/mdl_skins.h"
#include "quake/pak.h"
#include "quake/palette_lump.h"
#include "quake/picture_lump_reader.h"
#include "quake/wad2_reader.h"
#include "tests/image/image_test_support.h"
#include "tests/quake/game_file_builder.h"

namespace {

// Makes small files, damages them by overwriting fields or cutting the tail, and compares what a
// reader says with the reason given in a table. Each row pairs a reader tag with a function that
// makes its file; Outcome sends the bytes to the matching reader and reduces the result to one
// string. The damage lands at offsets worked out by hand from the builders' layout, so a change to
// a sample file must be followed in the constants and in the expected texts. The same table runs a
// second time to measure memory, and the undamaged samples are read as a control.
enum class Reader { Wad, Bsp, Pak, Mdl, Lmp, Palette };

// What the reader makes of the file: its refusal, else the first reason a
// picture of it is listed without pixels, else "read".
std::string Outcome(Reader reader, const std::vector<uint8_t>& file) {
  // Filled only for WAD and BSP, whose readers can accept a file that still holds a damaged
  // picture; the other cases return from inside the switch.
  std::vector<GamePicture> pictures;
  // A new Reader value needs its own case here: without one it would drop out of the switch with
  // no pictures and come back as "read".
  switch (reader) {
    case Reader::Wad: {
      const WadDirectory directory = ReadWad2(file);
      // The file's own refusal goes first; pictures are listed only from a directory that was
      // read.
      if (!directory.read) return directory.problem;
      pictures = ListWadPictures(directory);
      break;
    }
    case Reader::Bsp: {
      const BspTextures textures = ReadBspTextures(file);
      if (!textures.read) return textures.problem;
      pictures = ListBspPictures(textures);
      break;
    }
    case Reader::Pak: {
      const PakDirectory directory = ReadPak(file);
      return directory.read ? "read" : directory.problem;
    }
    case Reader::Mdl: {
      const MdlSkins skins = ReadMdlSkins(file);
      return skins.read ? "read" : skins.problem;
    }
    case Reader::Lmp: {
      const PictureLumpView lump = ReadPictureLump(file);
      return lump.read ? "read" : lump.problem;
    }
    case Reader::Palette: {
      const PaletteRead palette = ReadPaletteLump(file);
      return palette.read ? "read" : palette.problem;
    }
  }
  // Listing order decides which reason is returned when several pictures have one, so a row should
  // damage a single picture.
  for (const GamePicture& picture : pictures) {
    if (!picture.absent.empty()) return picture.absent;
  }
  return "read";
}

// Overwrites four bytes in little-endian order, lowest byte first: 0x10000 is stored as 0, 0, 1,
// 0. The vector is taken by value, so calls can be nested to change two fields. The position must
// leave four bytes before the end, as nothing here checks it.
std::vector<uint8_t> Set(std::vector<uint8_t> bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

// Keeps the first bytes only. The count must not exceed the size, or resize would lengthen the
// file with zeros instead of cutting it.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// The mip texture takes 40 + 512 + 128 + 32 + 8 = 720 bytes and the picture 8 + 16 = 24. With the
// default layout they follow the 12-byte header without gaps, so the picture starts at 732 and the
// directory at 756.
std::vector<uint8_t> Wad() {
  return BuildWad({{"brick_wall", 0x44, BuildMipTexture("brick_wall", 32, 16, 1)},
                   {"conback", 0x42, BuildPictureLump(4, 4, PatternPixels(4, 4, 0))}});
}
// The first directory entry of Wad() and where its mip texture starts.
constexpr std::size_t kWadEntry = 12 + 40 + 32 * 16 + 32 * 16 / 4 + 32 * 16 / 16 + 32 * 16 / 64 + 24;
// Within the mip texture the width is at 16, the height at 20 and the four level offsets at 24,
// 28, 32 and 36. Moving level 3 from 712 to 715 makes its 8 bytes end at 723, past the lump's 720.
constexpr std::size_t kWadMip = 12;

// The one texture takes 40 + 256 + 64 + 16 + 4 = 380 bytes; with the count and one offset before
// it the textures lump is 388 bytes, and the texture starts 8 bytes into it.
std::vector<uint8_t> Bsp() { return BuildBsp("29", {{BuiltBspTexture::Embedded, "wall", 16, 16, 1}}); }
// The header is a 4-byte version followed by 8 bytes, offset and size, for each lump. Textures are
// lump 2, so their offset is at 4 + 8 * 2 = 20. Only its two low bytes are read, which is enough
// while the lump starts below 65536.
uint32_t BspTexturesAt() { return Bsp()[20] | Bsp()[21] << 8; }

// The members fill bytes 12 to 70, the second one starting at 62. Two 64-byte entries follow,
// which makes the file 199 bytes long.
std::vector<uint8_t> Pak() {
  return BuildPak({{"maps/e1m1.bsp", std::vector<uint8_t>(50, 1)}, {"gfx/a.lmp", std::vector<uint8_t>(9, 2)}});
}
// In an entry the path takes 56 bytes, then come the offset at 56 and the size at 60.
constexpr std::size_t kPakDirectory = 12 + 59;

// One single skin, then a group of two, so both kinds of skin can be damaged. The header keeps the
// skin count at 48, the width at 52 and the height at 56.
std::vector<uint8_t> Mdl() {
  return BuildMdl(20, 13, {{{PatternPixels(20, 13, 1)}, false}, {{PatternPixels(20, 13, 2), PatternPixels(20, 13, 3)}, true}});
}
// The first skin is a 4-byte kind and 260 pixels, which puts the second one's kind at 348. Its
// count is 4 bytes further and two 4-byte intervals follow, so its pictures start 16 bytes in; a
// cut at 16 + 260 leaves the group just one of its two.
constexpr std::size_t kSecondSkin = 84 + 4 + 20 * 13;

struct HostileCase {
  const char* name;
  Reader reader;
  // A plain function pointer, so the lambdas in the table must not capture. The file is built anew
  // at each call and the table itself holds no file bytes.
  std::vector<uint8_t> (*make)();
  const char* reason;  // "..." stands for any text
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as
// HostileCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.name; }

// Fields are read as signed 32-bit numbers, so 0xFFFFFFFF is reported as -1 and 0x80000000 as
// -2147483648. Values just under the limit also try the arithmetic: an offset of 0x7FFFFF00 plus
// 720 bytes is 2147484112, more than a signed 32-bit sum can hold, and must still be found past
// the end.
const HostileCase kCases[] = {
    // WAD2: the header and directory refuse the file...
    {"wad_header_cut", Reader::Wad, [] { return Cut(Wad(), 8); }, "WAD header cut short: 8 of its 12 bytes"},
    {"wad_of_half_life", Reader::Wad, [] { auto w = Wad(); w[3] = '3'; return w; }, "WAD3 files (Half-Life's) are not read"},
    {"wad_count_negative", Reader::Wad, [] { return Set(Wad(), 4, 0xFFFFFFFF); }, "WAD lump count -1 is negative"},
    {"wad_count_huge", Reader::Wad, [] { return Set(Wad(), 4, 0x7FFFFFFF); },
     "WAD directory (2147483647 entries at ...) passes the end of the file (... bytes)"},
    {"wad_directory_past_the_end", Reader::Wad, [] { return Set(Wad(), 8, 0x10000); },
     "WAD directory (2 entries at 65536) passes the end of the file (... bytes)"},
    {"wad_directory_cut", Reader::Wad, [] { auto w = Wad(); return Cut(w, w.size() - 1); },
     "WAD directory (2 entries at ...) passes the end of the file (... bytes)"},
    {"wad_lump_past_the_end", Reader::Wad, [] { return Set(Wad(), kWadEntry, 0x7FFFFF00); },
     "WAD lump 0 (brick_wall) of 720 bytes at 2147483392 passes the end of the file (... bytes)"},
    {"wad_lump_size_negative", Reader::Wad, [] { return Set(Wad(), kWadEntry + 4, 0x80000000); },
     "WAD lump 0 (brick_wall) has a negative offset or size (-2147483648 bytes at 12)"},
    {"wad_name_on_two_lines", Reader::Wad, [] { auto w = Set(Wad(), kWadEntry, 0x7FFFFF00); w[kWadEntry + 16 + 5] = '\n'; return w; },
     "WAD lump 0 (brick\\x0awall) of 720 bytes at 2147483392 passes the end of the file (... bytes)"},
    // ... a damaged lump is listed with its reason.
    {"wad_mip_size_lying", Reader::Wad, [] { return Set(Wad(), kWadMip + 16, 0x7FFFFFFF); },
     "mip texture brick_wall of 2147483647 x 16 pixels cannot fit its lump of 720 bytes"},
    {"wad_mip_level_past_its_lump", Reader::Wad, [] { return Set(Wad(), kWadMip + 36, 715); },
     "mip texture brick_wall's level 3 (8 bytes at 715) passes the end of its lump of 720 bytes"},
    {"wad_mip_level_in_its_header", Reader::Wad, [] { return Set(Wad(), kWadMip + 28, 8); },
     "mip texture brick_wall's level 1 starts inside its header (offset 8)"},
    {"wad_picture_size_lying", Reader::Wad, [] { return Set(Wad(), kWadMip + 720, 0x7FFFFFFF); },
     "picture lump of 2147483647 x 4 pixels holds only 16 bytes of them"},
    // BSP
    {"bsp_header_cut", Reader::Bsp, [] { return Cut(Bsp(), 100); }, "BSP header cut short: 100 of its 124 bytes"},
    {"bsp_version_28", Reader::Bsp, [] { return Set(Bsp(), 0, 28); }, "not a BSP file of version 29, BSP2 or 2PSB"},
    {"bsp_lump_past_the_end", Reader::Bsp, [] { return Set(Bsp(), 4 + 8 * 7 + 4, 0x7FFFFFFF); },
     "BSP faces lump (2147483647 bytes at ...) passes the end of the file (... bytes)"},
    {"bsp_lump_negative", Reader::Bsp, [] { return Set(Bsp(), 4 + 8 * 3, 0xFFFFFFF0); },
     "BSP vertices lump (... bytes at -16) has a negative offset or size"},
    {"bsp_texture_count_huge", Reader::Bsp, [] { return Set(Bsp(), BspTexturesAt(), 0x7FFFFFFF); },
     "BSP textures lump's count 2147483647 does not fit its 388 bytes"},
    {"bsp_texture_count_negative", Reader::Bsp, [] { return Set(Bsp(), BspTexturesAt(), 0xFFFFFFFE); },
     "BSP textures lump's count -2 does not fit its 388 bytes"},
    {"bsp_texture_outside_its_lump", Reader::Bsp, [] { return Set(Bsp(), BspTexturesAt() + 4, 5000); },
     "the texture of slot 0 lies outside the textures lump (offset 5000)"},
    {"bsp_texture_size_lying", Reader::Bsp, [] { return Set(Bsp(), BspTexturesAt() + 8 + 20, 0x40000000); },
     "mip texture wall of 16 x 1073741824 pixels cannot fit its lump of 380 bytes"},
    // PAK
    {"pak_header_cut", Reader::Pak, [] { return Cut(Pak(), 10); }, "PAK header cut short"},
    {"pak_not_a_pak", Reader::Pak, [] { return Set(Pak(), 0, 0); }, "not a PAK file"},
    {"pak_directory_size_odd", Reader::Pak, [] { return Set(Pak(), 8, 100); },
     "PAK directory (100 bytes at 71) is not a whole number of 64-byte entries"},
    {"pak_directory_huge", Reader::Pak, [] { return Set(Pak(), 8, 0x7FFFFFC0); },
     "PAK directory (2147483584 bytes at 71) passes the end of the file (199 bytes)"},
    {"pak_directory_negative", Reader::Pak, [] { return Set(Pak(), 4, 0xFFFFFFFF); },
     "PAK directory (128 bytes at -1) has a negative offset or size"},
    {"pak_member_past_the_end", Reader::Pak, [] { return Set(Pak(), kPakDirectory + 64 + 60, 0x7FFFFFFF); },
     "PAK member 1 (gfx/a.lmp, 2147483647 bytes at 62) passes the end of the file (199 bytes)"},
    {"pak_member_negative", Reader::Pak, [] { return Set(Pak(), kPakDirectory + 56, 0x80000000); },
     "PAK member 0 (maps/e1m1.bsp, 50 bytes at -2147483648) has a negative offset or size"},
    // MDL
    {"mdl_not_a_model", Reader::Mdl, [] { return Set(Mdl(), 0, 0); }, "not an MDL model"},
    {"mdl_version_7", Reader::Mdl, [] { return Set(Mdl(), 4, 7); }, "MDL version 7 is not read (only 6)"},
    {"mdl_header_cut", Reader::Mdl, [] { return Cut(Mdl(), 60); }, "MDL header cut short: 60 of its 84 bytes"},
    {"mdl_skin_count_huge", Reader::Mdl, [] { return Set(Mdl(), 48, 0x7FFFFFFF); },
     "MDL holds 2147483647 skins of 20 x 13 pixels, more than its ... bytes can"},
    {"mdl_skin_count_negative", Reader::Mdl, [] { return Set(Mdl(), 48, 0xFFFFFFFF); }, "MDL skin count -1 is negative"},
    {"mdl_skin_size_huge", Reader::Mdl, [] { return Set(Set(Mdl(), 52, 0x7FFFFFFF), 56, 0x7FFFFFFF); },
     "MDL holds 2 skins of 2147483647 x 2147483647 pixels, more than its ... bytes can"},
    {"mdl_skin_size_0", Reader::Mdl, [] { return Set(Mdl(), 56, 0); }, "MDL skins of 20 x 0 pixels have none"},
    {"mdl_skin_kind_5", Reader::Mdl, [] { return Set(Mdl(), kSecondSkin, 5); },
     "MDL skin 1 is of kind 5, neither a single skin (0) nor a group (1)"},
    {"mdl_group_huge", Reader::Mdl, [] { return Set(Mdl(), kSecondSkin + 4, 0x7FFFFFFF); },
     "MDL skin 1 (a group of 2147483647) passes the end of the file"},
    {"mdl_group_negative", Reader::Mdl, [] { return Set(Mdl(), kSecondSkin + 4, 0xFFFFFFFF); },
     "MDL skin 1 is a group of -1 pictures"},
    {"mdl_group_cut", Reader::Mdl, [] { return Cut(Mdl(), kSecondSkin + 16 + 20 * 13); },
     "MDL skin 1 (a group of 2) passes the end of the file"},
    {"mdl_single_skin_cut", Reader::Mdl, [] { return Cut(Mdl(), 84 + 100); }, "MDL holds 2 skins of 20 x 13 pixels, more than its 184 bytes can"},
    // LMP and palette
    {"lmp_header_cut", Reader::Lmp, [] { return std::vector<uint8_t>(5, 1); }, "picture lump cut short: 5 of its 8 header bytes"},
    {"lmp_size_huge", Reader::Lmp, [] { return Set(Set(BuildPictureLump(2, 2, {1, 2, 3, 4}), 0, 0x7FFFFFFF), 4, 0x7FFFFFFF); },
     "picture lump of 2147483647 x 2147483647 pixels holds only 4 bytes of them"},
    {"lmp_size_negative", Reader::Lmp, [] { return Set(BuildPictureLump(2, 2, {1, 2, 3, 4}), 4, 0xFFFFFFFE); },
     "picture lump of 2 x -2 pixels has none"},
    {"lmp_pixels_cut", Reader::Lmp, [] { return BuildPictureLump(3, 3, {1, 2, 3, 4}); },
     "picture lump of 3 x 3 pixels holds only 4 bytes of them"},
    {"palette_cut", Reader::Palette, [] { return std::vector<uint8_t>(767, 0); },
     "palette lump of 767 bytes is shorter than its 768"},
};

class HostileContainer : public testing::TestWithParam<HostileCase> {};

// The reason is compared as a whole text, with "..." where a row leaves a number open.
TEST_P(HostileContainer, IsRefusedWithItsReason) {
  const HostileCase& hostile = GetParam();
  const std::string outcome = Outcome(hostile.reader, hostile.make());
  EXPECT_TRUE(MatchesReason(outcome, hostile.reason)) << outcome;
  // Names from a file end up in the reason, so a line break in one has to come out escaped, as
  // \x0a in the wad_name_on_two_lines row.
  EXPECT_EQ(outcome.find('\n'), std::string::npos);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Readers, HostileContainer, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Shows that the refusals above come from the damage and not from the samples. For WAD and BSP,
// "read" also means that no listed picture carries a reason.
TEST(HostileContainers, UnharmedFilesAreRead) {
  EXPECT_EQ(Outcome(Reader::Wad, Wad()), "read");
  EXPECT_EQ(Outcome(Reader::Bsp, Bsp()), "read");
  EXPECT_EQ(Outcome(Reader::Pak, Pak()), "read");
  EXPECT_EQ(Outcome(Reader::Mdl, Mdl()), "read");
  EXPECT_EQ(Outcome(Reader::Lmp, BuildPictureLump(2, 2, {1, 2, 3, 4})), "read");
}

// On Linux ru_maxrss is in kilobytes. It is a high-water mark that does not fall when memory is
// freed.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Counts and sizes that would take gigabytes are checked against the file
// before anything is taken: the whole table moves the process's peak by
// less than 16 MiB (AddressSanitizer's own bookkeeping included).
TEST(HostileContainers, TakeNoMemoryTheirFileCannotFill) {
  const long before = PeakKilobytes();
  // The outcomes are dropped, as only the peak matters here; a buffer freed before the reader
  // returns still raises it.
  for (const HostileCase& hostile : kCases) Outcome(hostile.reader, hostile.make());
  EXPECT_LT(PeakKilobytes() - before, 16 * 1024);
}

}  // namespace
