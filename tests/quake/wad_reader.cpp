// The WAD2 reader of the tests: little-endian fields, as the format gives them.
#include "tests/quake/wad_reader.h"

#include <gtest/gtest.h>

#include "core/byte_order.h"

// Takes WAD2 bytes apart, reporting a failed bounds check to GoogleTest and then giving a zero or
// something empty instead of reading. The expectations are not fatal, so callers carry on with
// that value and one bad field can cause several failures. ReadWad follows the header to the
// directory and copies out each lump, whose data a test can hand to ReadMipTexture.
uint32_t Field(const std::vector<uint8_t>& bytes, std::size_t at) {
  EXPECT_LE(at + 4, bytes.size());
  if (at + 4 > bytes.size()) return 0;
  return Little32(bytes, at);
}

std::string NameField(const std::vector<uint8_t>& bytes, std::size_t at) {
  std::string name;
  EXPECT_LE(at + 16, bytes.size());
  if (at + 16 > bytes.size()) return name;
  std::size_t i = 0;
  for (; i < 16 && bytes[at + i] != 0; ++i) name += static_cast<char>(bytes[at + i]);
  // Reaching 16 means that no NUL was found, so a valid name has at most 15 characters.
  EXPECT_LT(i, 16u) << "name field without a NUL";
  for (; i < 16; ++i) EXPECT_EQ(bytes[at + i], 0) << "bytes after the NUL of " << name;
  return name;
}

std::vector<ReadLump> ReadWad(const std::vector<uint8_t>& file) {
  EXPECT_GE(file.size(), 12u);
  if (file.size() < 12) return {};
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "WAD2");
  const uint32_t count = Field(file, 4);
  const uint32_t directory = Field(file, 8);
  EXPECT_EQ(directory + 32ull * count, file.size()) << "the directory ends the file";
  // The 64-bit factor matters: a count of 134217728 times 32 would wrap to 0 in 32 bits and pass.
  if (directory + 32ull * count > file.size()) return {};
  std::vector<ReadLump> lumps;
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = directory + 32ull * i;
    ReadLump lump;
    lump.offset = Field(file, entry);
    const uint32_t diskSize = Field(file, entry + 4);
    EXPECT_EQ(Field(file, entry + 8), diskSize);
    lump.type = file[entry + 12];
    EXPECT_EQ(file[entry + 13], 0) << "compression";
    EXPECT_EQ(file[entry + 14], 0);
    EXPECT_EQ(file[entry + 15], 0);
    lump.name = NameField(file, entry + 16);
    EXPECT_GE(lump.offset, 12u);
    EXPECT_LE(static_cast<uint64_t>(lump.offset) + diskSize, directory);
    // A lump that does not fit stays in the list without data, so positions still match the
    // directory.
    if (static_cast<uint64_t>(lump.offset) + diskSize <= file.size()) {
      lump.data.assign(file.begin() + lump.offset, file.begin() + lump.offset + diskSize);
    }
    lumps.push_back(lump);
  }
  return lumps;
}

ReadMip ReadMipTexture(const std::vector<uint8_t>& lump) {
  ReadMip mip{};
  mip.name = NameField(lump, 0);
  mip.width = Field(lump, 16);
  mip.height = Field(lump, 20);
  for (int k = 0; k < 4; ++k) {
    mip.offsets[k] = Field(lump, 24 + 4 * k);
    // Each level halves both sides: 48 x 32 gives 1536, 384, 96 and 24 bytes.
    const std::size_t size = static_cast<std::size_t>(mip.width >> k) * (mip.height >> k);
    EXPECT_LE(mip.offsets[k] + size, lump.size()) << "level " << k;
    if (mip.offsets[k] + size <= lump.size()) {
      mip.levels[k].assign(lump.begin() + mip.offsets[k], lump.begin() + mip.offsets[k] + size);
    }
  }
  return mip;
}
