// The editor's own state: the selector, its colour, the markers remembered
// in combination mode and the untouched view. The key commands change it,
// the screen drawing reads it.
#pragma once
#include <cstdint>

#include "core/game_palette.h"

// The selector's colour in normal mode and in combination mode.
constexpr uint8_t kNormalSelectorColour = 6;
constexpr uint8_t kCombinationSelectorColour = 12;

struct EditorState {
  // The palette row at which the selector stands; 0 when a picture begins.
  int SelectorRow = 0;
  // The normal-mode markers, remembered while combination mode is on; all 0 at start.
  RowFlags SavedRowMarkers{};
  // Colour of the selector: kNormalSelectorColour in normal mode,
  // kCombinationSelectorColour in combination mode.
  uint8_t SelectorColour = kNormalSelectorColour;
  // True only while the untouched picture is on screen; read by the drawing.
  bool ViewUntouched = false;
};
extern EditorState TheEditor;  // a test resets it with TheEditor = {};

// Puts the editor into normal mode; called once at start-up.
void ResetEditorMode();
