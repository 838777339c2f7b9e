// The adapter's 8x8 character patterns: the program's own character set.
#pragma once

// Makes the 8x8 character patterns ready (RomFont).
void LoadRomFont();
