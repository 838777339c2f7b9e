// What the headless display offers besides the display interface, for tests
// that run the program in process.
#pragma once
#include <string>

// Set by StartDisplay: every character the console transcribes goes to
// standard output. Off until then.
extern bool TranscriptToStandardOutput;

// Replaces the remaining script with these bytes of a key script, which
// must hold no unknown token.
void LoadKeyScript(std::string script);
