// Names as the program holds them: ASCII letters in upper case.
#pragma once
#include <string>
#include <string_view>

// The text with its ASCII letters in upper case; other bytes stay as they are.
inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}
