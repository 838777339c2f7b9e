// The PC keyboard: a key is a character, or a zero followed by a scan code.
#pragma once
#include <cstdint>
#include <string>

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

// Waits for one key, no echo. An extended key is consumed whole and gives 0.
char WaitKey();
// Waits for one key and returns it whole.
Key WaitKeyPress();
// At once: "" when no key is waiting, one character, or "\0" and the scan code.
std::string PollKey();
