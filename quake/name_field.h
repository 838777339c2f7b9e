// The NUL-padded name fields of the game's files (lump, texture and member
// names).
#pragma once
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The field of size bytes at the offset, up to its first NUL (all of it when
// it has none). The caller has checked that it lies inside the bytes.
inline std::string NameField(std::span<const uint8_t> bytes, std::size_t at, std::size_t size) {
  assert(at + size <= bytes.size());
  const auto field = bytes.subspan(at, size);
  return std::string(field.begin(), std::find(field.begin(), field.end(), uint8_t{0}));
}

// The name as a message shows it on one line: each control byte (below 32,
// and 127) as \xNN, every other byte as it is.
inline std::string ShownName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      shown += c;
      continue;
    }
    constexpr char kHex[] = "0123456789abcdef";
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 15];
  }
  return shown;
}
