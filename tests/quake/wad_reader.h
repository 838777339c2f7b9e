// A reader of WAD2 files, mip textures and picture lumps, written from the
// format's description alone (not from the writer), for the tests of the
// game's files and of the converter. Every field it reads is checked with
// GoogleTest's expectations: where it lies, and what the format fixes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A little-endian 32-bit field at the offset.
uint32_t Field(const std::vector<uint8_t>& bytes, std::size_t at);
// A 16-byte name field: the characters before the first NUL, with only NULs after it.
std::string NameField(const std::vector<uint8_t>& bytes, std::size_t at);

struct ReadLump {
  std::string name;
  uint8_t type;
  uint32_t offset;
  std::vector<uint8_t> data;
};

// The lumps of a WAD2 file, each checked to lie inside the file, with equal
// sizes on disk and in memory, no compression and zero padding.
std::vector<ReadLump> ReadWad(const std::vector<uint8_t>& file);

struct ReadMip {
  std::string name;
  uint32_t width, height;
  std::array<uint32_t, 4> offsets;
  std::array<std::vector<uint8_t>, 4> levels;
};

// A mip texture lump: its name, size, the offsets of the four levels and their pixels.
ReadMip ReadMipTexture(const std::vector<uint8_t>& lump);
