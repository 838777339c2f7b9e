// The editor's state between key commands.
#include "editor/editor_state.h"

#include "palette/palette_engine.h"

// The palette row under the selector; set to 0 for every picture.
int SelectorRow = 0;
// The markers of normal mode, kept while combination mode is on; all 0 at start.
RowFlags SavedRowMarkers = {};
// kNormalSelectorColour in normal mode, kCombinationSelectorColour in combination mode.
uint8_t SelectorColour = kNormalSelectorColour;
// Set only while the untouched picture is on screen; read by the drawing.
bool ViewUntouched = false;

void ResetEditorMode() {
  CombinationMode = 0;
  SelectorColour = kNormalSelectorColour;
  SavedRowMarkers = {};
  ViewUntouched = false;
}
