// A key press as the PC keyboard gives it: a character, or a zero with the
// scan code of an extended key. The one shape of a key everywhere.
#pragma once
#include <cstdint>

// Scan codes of the extended keys the program knows.
namespace ScanCode {
constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                  kF8 = 66, kF9 = 67, kF10 = 68, kF11 = 133, kF12 = 134;
constexpr uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                  kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
}  // namespace ScanCode

// One key press: character 0 means an extended key with its scan code.
struct Key {
  uint8_t character;
  uint8_t scanCode;
};
