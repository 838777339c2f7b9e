// Gathers the PC's screen state into the frame the display module shows.
#include "pc/frame.h"

#include "pc/console.h"
#include "pc/vga.h"

std::string WindowCaption;

Frame CurrentFrame() {
  return Frame{TheVga.CurrentMode,     TheVga.GraphicsScreen, TheVga.DacRegisters,
               TheConsole.TextScreen,  TheConsole.CursorRow,  TheConsole.CursorColumn,
               TheConsole.CursorVisible, WindowCaption};
}
