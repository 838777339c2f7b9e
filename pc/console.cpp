// The text console: the 80x25 screen with its cursor and colours, and
// printing with the placement rules of the PC console.
#include "pc/console.h"

#include <algorithm>
#include <cstddef>

#include "host/display.h"

std::array<TextCell, kTextColumns * kTextRows> TextScreen = [] {
  std::array<TextCell, kTextColumns * kTextRows> blank{};
  blank.fill(TextCell{' ', 7});
  return blank;
}();
int CursorRow = 1;
int CursorColumn = 1;
bool CursorVisible = true;
int TextForeground = 7;
int TextBackground = 0;

namespace {

uint8_t CurrentAttribute() {
  return static_cast<uint8_t>((TextBackground & 15) * 16 + (TextForeground & 15));
}

// The cell at row, column; a place off the screen is taken as the nearest cell on it.
TextCell& CellAt(int row, int column) {
  row = std::clamp(row, 1, kTextRows);
  column = std::clamp(column, 1, kTextColumns);
  return TextScreen[static_cast<std::size_t>((row - 1) * kTextColumns + (column - 1))];
}

// Moves every row up by one; the new bottom row is blank in the current colours.
void ScrollUp() {
  std::copy(TextScreen.begin() + kTextColumns, TextScreen.end(), TextScreen.begin());
  std::fill(TextScreen.end() - kTextColumns, TextScreen.end(), TextCell{' ', CurrentAttribute()});
}

// Cursor to column 1 of the next line, scrolling below the last row.
void NewLine() {
  Transcribe('\n');
  CursorColumn = 1;
  if (CursorRow >= kTextRows) {
    CursorRow = kTextRows;
    ScrollUp();
  } else {
    ++CursorRow;
  }
}

}  // namespace

void ClearScreen() {
  TextScreen.fill(TextCell{' ', CurrentAttribute()});
  CursorRow = 1;
  CursorColumn = 1;
}

void SetTextColour(int foreground, int background) {
  TextForeground = foreground & 15;
  TextBackground = background & 15;
}

void SetCursor(int row, int column) {
  CursorRow = std::clamp(row, 1, kTextRows);
  CursorColumn = std::clamp(column, 1, kTextColumns);
}

void ShowCursor(bool on) { CursorVisible = on; }

void PrintText(std::string_view text) {
  // The cursor is module state that callers may set directly; keep it on the screen.
  SetCursor(CursorRow, CursorColumn);
  const auto roomLeft = static_cast<std::size_t>(kTextColumns + 1 - CursorColumn);
  if (text.size() > roomLeft && text.size() <= static_cast<std::size_t>(kTextColumns)) {
    NewLine();
  }
  for (const char character : text) {
    PutCharacter(character, character);
  }
}

void PrintNumber(long long number) {
  // The magnitude as unsigned, so that the most negative number prints too.
  unsigned long long magnitude = number < 0 ? 0ull - static_cast<unsigned long long>(number)
                                            : static_cast<unsigned long long>(number);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  PrintText((number < 0 ? "-" : " ") + digits + " ");
}

void EndLine() { NewLine(); }

void PutCharacter(char shown, char written) {
  CellAt(CursorRow, CursorColumn) = TextCell{static_cast<uint8_t>(shown), CurrentAttribute()};
  Transcribe(written);
  if (CursorColumn >= kTextColumns) {
    NewLine();
  } else {
    ++CursorColumn;
  }
}

void EraseCharacter() {
  if (CursorColumn > 1) {
    --CursorColumn;
  } else if (CursorRow > 1) {
    --CursorRow;
    CursorColumn = kTextColumns;
  }
  CellAt(CursorRow, CursorColumn) = TextCell{' ', CurrentAttribute()};
  Transcribe('\b');
  Transcribe(' ');
  Transcribe('\b');
}
