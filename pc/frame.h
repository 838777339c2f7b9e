// The screen as the host is to show it, gathered from the adapter, the
// console and the process.
#pragma once
#include "host/display.h"

// The current mode, screens, registers, font, cursor and window caption.
Frame CurrentFrame();
