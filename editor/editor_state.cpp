// The editor's state between key commands.
#include "editor/editor_state.h"

#include "palette/palette_engine.h"

EditorState TheEditor;

void ResetEditorMode() {
  TheSelection.CombinationMode = 0;
  TheEditor.SelectorColour = kNormalSelectorColour;
  TheEditor.SavedRowMarkers = {};
  TheEditor.ViewUntouched = false;
}
