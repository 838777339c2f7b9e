// The 80x25 colour text console: its screen, cursor and colours, and the
// operations that print on it and read lines from the keyboard.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/display.h"

// Row r (1..25), column c (1..80) is cell (r - 1) * 80 + (c - 1).
extern std::array<TextCell, kTextColumns * kTextRows> TextScreen;
// The cursor, rows and columns counted from 1.
extern int CursorRow;
extern int CursorColumn;
extern bool CursorVisible;
// Colours 0..15 of the text printed next.
extern int TextForeground;
extern int TextBackground;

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
// Prints the prompt, echoes what is typed (at most 255 characters; Backspace
// and Left Arrow erase the last one, Esc all of them), ends at Enter with the
// cursor on the next line, and returns the first field of the line: leading
// blanks, tabs and line feeds dropped, then the text between a leading double
// quote and the next one, or else the text up to the first comma.
std::string ReadLine(std::string_view prompt);
// The first field of a typed line, as ReadLine returns it.
std::string FirstField(std::string_view line);
