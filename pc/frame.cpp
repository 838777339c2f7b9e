// Gathers the PC's screen state into the frame the display module shows.
#include "pc/frame.h"

#include "pc/console.h"
#include "pc/process.h"
#include "pc/vga.h"

Frame CurrentFrame() {
  return Frame{CurrentMode, GraphicsScreen, DacRegisters, TextScreen, RomFont,
               CursorRow,   CursorColumn,   CursorVisible, WindowCaption};
}
