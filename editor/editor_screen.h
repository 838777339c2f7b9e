// The editor's graphics screen: the picture, the palette bar with its row
// letters, the selector strip and the brightness field.
#pragma once
#include <cstdint>

// Loads all 256 colour registers: the picture's own palette in the untouched view, else the game palette.
void LoadDacPalette();
// Draws the picture from the top left corner, at most 320 columns and 193 rows.
void DrawPicture();
// Draws the 256 colour stripes and, outside the untouched view, the S, P and F letters.
void DrawPaletteBar();
// Draws one row's marker dash, white for 1, black for 0.
void DrawMarker(int row, int value);
// Draws the selector box above a palette row.
void DrawSelector(int row);
// Removes the selector box from above a palette row.
void EraseSelector(int row);
// Redraws all 16 marker dashes, then the selector.
void DrawMarkersAndSelector();
// Writes the brightness value into its four-cell field.
void ShowBrightness(int value);
