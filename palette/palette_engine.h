// Palette engine: maps each colour of the current picture onto the nearest
// allowed game colour, after the brightness shift. Owns the selection state.
#pragma once
#include <array>
#include <cstdint>

// 1 where the user has marked the palette row (16 rows of 16 colours).
extern std::array<uint8_t, 16> RowMarkers;
// 1 where the engine may choose that game colour; changed one row at a time.
extern std::array<uint8_t, 256> AllowedColours;
// Brightness shift in percent applied before matching; 0 is none.
extern int16_t Brightness;
// 1 while the editor's combination mode is on.
extern uint8_t CombinationMode;
// Game colour that each picture colour is shown and saved as.
extern std::array<int16_t, 256> ColourMap;

// Allows or forbids the 16 game colours of one row. Does not run the engine.
void SetRowAllowed(int row, uint8_t allowed);
// Sets AreaNumber to 15 and marks and allows the rows of preset 2.
void SelectStartupRows();
// Draws the "*" busy mark at the top left corner of the graphics screen.
void ShowBusyMark();
// Component c (0..255; others count as the nearer end) after the brightness
// shift, rounded as 80-bit extended reals round it, clamped to 0..255.
int ShiftedComponent(int component, int brightness);
// Rebuilds ColourMap for the current picture; writes its console line and
// shows the busy mark first.
void UpdateColourMap();
