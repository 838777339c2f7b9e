// The palette engine of the editor: the selection state, and the colour map
// of the current picture rebuilt from it with its console line and busy mark.
#pragma once
#include <array>
#include <cstdint>

#include "core/colour_match.h"
#include "core/game_palette.h"

// The user's choice of rows and what it lets the engine choose, and the
// colour map made from it.
struct Selection {
  // 1 where the user has marked the palette row (16 rows of 16 colours).
  RowFlags RowMarkers{};
  // 1 where the engine may choose that game colour; changed one row at a time.
  ColourFlags AllowedColours{};
  // Brightness shift in percent applied before matching; 0 is none.
  int16_t Brightness = 0;
  // 1 while the editor's combination mode is on.
  uint8_t CombinationMode = 0;
  // Game colour that each picture colour is shown and saved as.
  PaletteMap ColourMap{};
  // The search path UpdateColourMap asks the match for; Automatic at start
  // (the tests force each path in turn).
  EnginePath ForcedEnginePath = EnginePath::Automatic;
};
extern Selection TheSelection;  // a test resets it with TheSelection = {};

// Allows or forbids the 16 game colours of one row. Does not run the engine.
void SetRowAllowed(int row, uint8_t allowed);
// Sets AreaNumber to 15 and marks and allows the rows of preset 2.
void SelectStartupRows();
// Draws the "*" busy mark at the top left corner of the graphics screen.
void ShowBusyMark();
// Writes its console line and shows the busy mark, then rebuilds ColourMap
// for a picture with this palette from the selection state (MapPalette).
void UpdateColourMap(const Palette& picturePalette);
