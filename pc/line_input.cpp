// Line input on the console: the prompt, the echo of what is typed, its
// editing keys, and the first field of the line.
#include "pc/line_input.h"

#include <cstddef>

#include "pc/console.h"
#include "pc/keyboard.h"

namespace {

// Longest line ReadLine accepts.
constexpr std::size_t kMaxLineLength = 255;

}  // namespace

std::string FirstField(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) {
    return "";
  }
  std::string_view rest = line.substr(start);
  if (rest.front() == '"') {
    rest.remove_prefix(1);
    return std::string(rest.substr(0, rest.find('"')));
  }
  return std::string(rest.substr(0, rest.find(',')));
}

std::string ReadLine(std::string_view prompt) {
  PrintText(prompt);
  std::string line;
  for (;;) {
    const Key key = WaitKeyPress();
    if (key.character == 13) {
      EndLine();
      return FirstField(line);
    }
    const bool erase = key.character == 8 || (key.character == 0 && key.scanCode == ScanCode::kLeft);
    if (erase) {
      if (!line.empty()) {
        line.pop_back();
        EraseCharacter();
      }
    } else if (key.character == 27) {
      while (!line.empty()) {
        line.pop_back();
        EraseCharacter();
      }
    } else if (key.character >= 32 || key.character == 9) {
      if (line.size() < kMaxLineLength) {
        line.push_back(static_cast<char>(key.character));
        // A tab shows as a blank on the screen but stays a tab in the transcript.
        PutCharacter(key.character == 9 ? ' ' : static_cast<char>(key.character),
                     static_cast<char>(key.character));
      }
    }
  }
}
