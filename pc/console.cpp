// The text console: the 80x25 screen with its cursor and colours, and
// printing with the placement rules of the PC console.
#include "pc/console.h"

#include <algorithm>
#include <cstddef>

#include "host/display.h"

TextConsole TheConsole;

namespace {

uint8_t CurrentAttribute() {
  return static_cast<uint8_t>((TheConsole.TextBackground & 15) * 16 + (TheConsole.TextForeground & 15));
}

// The cell at row, column; a place off the screen is taken as the nearest cell on it.
TextCell& CellAt(int row, int column) {
  row = std::clamp(row, 1, kTextRows);
  column = std::clamp(column, 1, kTextColumns);
  return TheConsole.TextScreen[static_cast<std::size_t>((row - 1) * kTextColumns + (column - 1))];
}

// Moves every row up by one; the new bottom row is blank in the current colours.
void ScrollUp() {
  std::copy(TheConsole.TextScreen.begin() + kTextColumns, TheConsole.TextScreen.end(), TheConsole.TextScreen.begin());
  std::fill(TheConsole.TextScreen.end() - kTextColumns, TheConsole.TextScreen.end(), TextCell{' ', CurrentAttribute()});
}

// Cursor to column 1 of the next line, scrolling below the last row.
void NewLine() {
  Transcribe('\n');
  TheConsole.CursorColumn = 1;
  if (TheConsole.CursorRow >= kTextRows) {
    TheConsole.CursorRow = kTextRows;
    ScrollUp();
  } else {
    ++TheConsole.CursorRow;
  }
}

}  // namespace

void ClearScreen() {
  TheConsole.TextScreen.fill(TextCell{' ', CurrentAttribute()});
  TheConsole.CursorRow = 1;
  TheConsole.CursorColumn = 1;
}

void SetTextColour(int foreground, int background) {
  TheConsole.TextForeground = foreground & 15;
  TheConsole.TextBackground = background & 15;
}

void SetCursor(int row, int column) {
  TheConsole.CursorRow = std::clamp(row, 1, kTextRows);
  TheConsole.CursorColumn = std::clamp(column, 1, kTextColumns);
}

void ShowCursor(bool on) { TheConsole.CursorVisible = on; }

void PrintText(std::string_view text) {
  // The cursor is module state that callers may set directly; keep it on the screen.
  SetCursor(TheConsole.CursorRow, TheConsole.CursorColumn);
  const auto roomLeft = static_cast<std::size_t>(kTextColumns + 1 - TheConsole.CursorColumn);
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
  CellAt(TheConsole.CursorRow, TheConsole.CursorColumn) = TextCell{static_cast<uint8_t>(shown), CurrentAttribute()};
  Transcribe(written);
  if (TheConsole.CursorColumn >= kTextColumns) {
    NewLine();
  } else {
    ++TheConsole.CursorColumn;
  }
}

void EraseCharacter() {
  if (TheConsole.CursorColumn > 1) {
    --TheConsole.CursorColumn;
  } else if (TheConsole.CursorRow > 1) {
    --TheConsole.CursorRow;
    TheConsole.CursorColumn = kTextColumns;
  }
  CellAt(TheConsole.CursorRow, TheConsole.CursorColumn) = TextCell{' ', CurrentAttribute()};
  Transcribe('\b');
  Transcribe(' ');
  Transcribe('\b');
}
