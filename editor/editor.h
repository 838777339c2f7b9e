// The editor: key-driven conversion of one accepted picture on the graphics screen.
#pragma once

enum class EditorResult { Next, Quit };

// Edits the current picture until ENTER (Next) or ESC (Quit).
EditorResult RunEditor();
// Discards every key waiting.
void FlushKeys();
