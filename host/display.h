// The display module: shows the emulated screen on the host and brings the
// host's keys in. Linked once per program (a window, or a key script).
// Only the keyboard and process services call these.
#pragma once
#include "pc/keyboard.h"

// Makes the display ready; called once before anything is drawn.
void StartDisplay();
// Shows the current screen (text or graphics) as it stands now.
void PresentScreen();
// The next key from the host. waitMilliseconds < 0 waits for one; otherwise
// returns false if none arrives within that time (a key loop's poll).
bool FetchKey(Key& key, int waitMilliseconds);
// Called by EndProgram just before the process ends with this status.
void StopDisplay(int status);
