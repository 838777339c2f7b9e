// What the headless display offers besides the display interface, for tests
// that run the program in process.
#pragma once
#include <vector>

#include "host/key_script.h"

// Set by StartDisplay: every character the console transcribes goes to
// standard output. Off until then.
extern bool TranscriptToStandardOutput;

// Replaces the remaining script.
void LoadKeyScript(std::vector<ScriptItem> items);
