// Little-endian fields: the byte order of every file the program reads or
// writes (BMP, TGA, the game's WAD2, mip textures and picture lumps). Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The 2-byte and 4-byte fields at offset at; every byte of the field must be there.
constexpr uint16_t Little16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
constexpr uint32_t Little32(std::span<const uint8_t> bytes, std::size_t at) {
  return uint32_t{Little16(bytes, at)} | uint32_t{Little16(bytes, at + 2)} << 16;
}
// The 4-byte field as a signed integer: the game's files keep their counts,
// offsets and sizes so.
constexpr int32_t LittleSigned32(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<int32_t>(Little32(bytes, at));
}

// Writes the value into the 2 or 4 bytes at offset at, which must be there.
constexpr void PutLittle16(std::span<uint8_t> bytes, std::size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
constexpr void PutLittle32(std::span<uint8_t> bytes, std::size_t at, uint32_t value) {
  PutLittle16(bytes, at, static_cast<uint16_t>(value));
  PutLittle16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

// Appends the value's 2 or 4 bytes.
inline void AppendLittle16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}
inline void AppendLittle32(std::vector<uint8_t>& bytes, uint32_t value) {
  AppendLittle16(bytes, static_cast<uint16_t>(value));
  AppendLittle16(bytes, static_cast<uint16_t>(value >> 16));
}
