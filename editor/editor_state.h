// The editor's own state: the selector, its colour, the markers remembered
// in combination mode and the untouched view. The key commands change it,
// the screen drawing reads it.
#pragma once
#include <cstdint>

#include "core/game_palette.h"

// The selector's colour in normal mode and in combination mode.
constexpr uint8_t kNormalSelectorColour = 6;
constexpr uint8_t kCombinationSelectorColour = 12;

// The palette row at which the selector stands; 0 when a picture begins.
extern int SelectorRow;
// The normal-mode markers, remembered while combination mode is on.
extern RowFlags SavedRowMarkers;
// Colour of the selector: 6 in normal mode, 12 in combination mode.
extern uint8_t SelectorColour;
// True only while the untouched picture is on screen.
extern bool ViewUntouched;

// Puts the editor into normal mode; called once at start-up.
void ResetEditorMode();
