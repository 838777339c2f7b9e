// The 80x25 colour text console: its screen, cursor and colours, and the
// operations that print on it and read lines from the keyboard.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/display.h"

using TextScreenCells = std::array<TextCell, kTextColumns * kTextRows>;

// Every cell blank in light grey on black: the screen of text mode.
constexpr TextScreenCells BlankTextScreen() {
  TextScreenCells blank{};
  blank.fill(TextCell{' ', 7});
  return blank;
}

// The console's state: at start a blank screen in light grey on black with
// the cursor shown at the top left.
struct TextConsole {
  // Row r (1..25), column c (1..80) is cell (r - 1) * 80 + (c - 1).
  TextScreenCells TextScreen = BlankTextScreen();
  // The cursor, rows and columns counted from 1.
  int CursorRow = 1;
  int CursorColumn = 1;
  bool CursorVisible = true;
  // Colours 0..15 of the text printed next.
  int TextForeground = 7;
  int TextBackground = 0;
};
extern TextConsole TheConsole;  // a test resets it with TheConsole = {};

// Blanks the screen in the current colours; cursor to row 1, column 1. Transcribes nothing.
void ClearScreen();
// Colours 0..15 for later text.
void SetTextColour(int foreground, int background);
void SetCursor(int row, int column);
void ShowCursor(bool on);
// Writes at the cursor without a line end. A text that does not fit in the
// rest of the line but fits in a whole line starts on the next line; after
// column 80 the cursor moves to the next line at once; scrolls at the bottom.
void PrintText(std::string_view text);
// A blank (or "-" when negative), the digits, a blank; placed like PrintText.
void PrintNumber(long long number);
// Cursor to column 1 of the next line (scrolling at the bottom).
void EndLine();
// Writes one character at the cursor and advances it; after column 80 the
// cursor is on the next line at once. shown goes on the screen, written to
// the transcript (a typed tab shows as a blank and stays a tab there).
void PutCharacter(char shown, char written);
// Takes the last typed character off the screen: cursor back (over a line
// wrap if need be), a blank, cursor back again.
void EraseCharacter();
