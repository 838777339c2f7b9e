// The help screen's lines and colours.
#include "editor/help_screen.h"

#include <array>
#include <string_view>

#include "pc/console.h"
#include "pc/keyboard.h"

namespace {

// Colour numbers for SetTextColour, which takes the text colour first and the background second.
constexpr int kLightGrey = 7;
constexpr int kRed = 4;
constexpr int kBlack = 0;

// Key names are padded to 11 characters before the dash.
constexpr std::array<std::string_view, 24> kHelpLines = {
    "F1         - Help",
    "TAB        - toggle between 'normal' and 'combination' edit mode",
    "             settings of 'normal' mode will be remembered",
    "O          - view original bitmap (with original palette)",
    "S          - save edited bitmap (save up to 36 versions from '_0' to '_Z')",
    "ENTER      - edit next bitmap (if there is more), else exit",
    "ESC        - exit (nothing will be saved automatically)",
    "RightArrow - move palette selector to the right",
    "LeftArrow  - move palette selector to the left",
    "SPACE      - Include/exclude (select/deselect) color at palette selector",
    "DEL        - delete all markers",
    "F5         - preset: all colors exept fullbright colors (e.g. for textures)",
    "F6         - preset: all colors exept fullbright, shirt and pants colors",
    "             (e.g. for skins)",
    "F7         - preset: only shirt color",
    "F8         - preset: only pants color",
    "F9         - preset: only fire fullbright color",
    "UpArrow    - increase brightness",
    "DownArrow  - decrease brightness",
    "0 (zero)   - reset brightness to zero",
    "",
    "PLEASE READ HUESMITH.TXT FOR MORE INFO!",
    "",
    "PRESS ANY KEY!",
};

// The one line printed in red: the pointer to the documentation.
constexpr std::size_t kRedLine = 21;

}  // namespace

// Relies on the caller for the screen mode: ShowHelpScreen switches to text mode before this call,
// and afterwards restores graphics mode, palette, bar, markers and picture.
void ShowHelp() {
  SetTextColour(kLightGrey, kBlack);
  ClearScreen();
  for (std::size_t line = 0; line < kHelpLines.size(); ++line) {
    // Counted from 0, so index 21 is the HUESMITH.TXT line; adding or removing a line above it
    // means changing kRedLine too.
    if (line == kRedLine) SetTextColour(kRed, kBlack);
    // Back to grey at index 22, the blank line, or the closing key prompt at 23 would be red as
    // well.
    if (line == kRedLine + 1) SetTextColour(kLightGrey, kBlack);
    PrintText(kHelpLines[line]);
    // The strings carry no line ends, so the empty ones become blank rows only through this call.
    EndLine();
  }
  // The key's value is dropped, so ESC here closes the help and does not quit the editor.
  WaitKey();
}
