// Gathers the PC's screen state into the frame the display module shows.
#include "pc/frame.h"

#include "pc/console.h"
#include "pc/vga.h"

std::string WindowCaption;

Frame CurrentFrame() {
  return Frame{CurrentMode, GraphicsScreen, DacRegisters,  TextScreen,
               CursorRow,   CursorColumn,   CursorVisible, WindowCaption};
}
