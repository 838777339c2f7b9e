// The editor: key-driven conversion of one accepted picture on the graphics screen.
#pragma once
#include <array>
#include <cstdint>

enum class EditorResult { Next, Quit };

// The palette row at which the selector stands; 0 when a picture begins.
extern int SelectorRow;
// The normal-mode markers, remembered while combination mode is on.
extern std::array<uint8_t, 16> SavedRowMarkers;
// Colour of the selector: 6 in normal mode, 12 in combination mode.
extern uint8_t SelectorColour;
// True only while the untouched picture is on screen.
extern bool ViewUntouched;

// Puts the editor into normal mode; called once at start-up.
void ResetEditorMode();
// Edits the current picture until ENTER (Next) or ESC (Quit).
EditorResult RunEditor();
// Discards every key waiting.
void FlushKeys();
