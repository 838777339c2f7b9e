// The screen as the host is to show it, gathered from the adapter and the
// console, with the window caption the program sets.
#pragma once
#include <string>

#include "host/display.h"

// What the host's window title shows besides the program's name (picture,
// mode, brightness, last save); set by the program, shown by the display module.
extern std::string WindowCaption;

// The current mode, screens, registers, cursor and window caption.
Frame CurrentFrame();
