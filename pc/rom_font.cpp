// The adapter's 8x8 character patterns: the program's own character set
// (core/font_8x8), copied into RomFont.
#include "pc/rom_font.h"

#include "core/font_8x8.h"
#include "pc/vga.h"

void LoadRomFont() { TheVga.RomFont = Font8x8; }
