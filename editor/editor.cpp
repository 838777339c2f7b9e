// The editor's loop and its key commands on the current picture.
#include "editor/editor.h"

#include <optional>
#include <string>
#include <string_view>

#include "bmp/bmp_writer.h"
#include "bmp/current_picture.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/help_screen.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "pc/keyboard.h"
#include "pc/frame.h"
#include "pc/vga.h"

namespace {

constexpr int kBrightnessStep = 5;
// The widest values the four-cell brightness field can show.
constexpr int kBrightnessLimit = 995;

// Presets of PresetMasks in key order: DEL, then F5 to F9.
constexpr int kPresetDelete = 1;
constexpr int kPresetF5 = 2;

// What the window title shows besides the program's name: the picture, the
// mode, the brightness, and what the command just done has to tell.
void SetCaption(std::string_view note = {}) {
  std::string caption = CurrentPicture;
  caption += CombinationMode ? " - combination mode" : " - normal mode";
  caption += " - brightness ";
  caption += std::to_string(Brightness);
  if (!note.empty()) {
    caption += " - ";
    caption += note;
  }
  WindowCaption = caption;
}

// Engine run and full redraw after a change of the mapping.
void RemapAndRedraw() {
  UpdateColourMap(CurrentPictureData.palette);
  DrawPicture();
  ShowBrightness(Brightness);
}

void MoveSelector(int step) {
  if (CombinationMode && RowMarkers[SelectorRow] == 0) SetRowAllowed(SelectorRow, 0);
  EraseSelector(SelectorRow);
  SelectorRow = (SelectorRow + step + 16) % 16;
  if (CombinationMode) {
    SetRowAllowed(SelectorRow, 1);
    RemapAndRedraw();
  }
  DrawSelector(SelectorRow);
}

void ChangeBrightness(int newValue) {
  if (newValue > kBrightnessLimit) newValue = kBrightnessLimit;
  if (newValue < -kBrightnessLimit) newValue = -kBrightnessLimit;
  Brightness = static_cast<int16_t>(newValue);
  RemapAndRedraw();
}

void ToggleMarker() {
  const uint8_t marker = RowMarkers[SelectorRow] == 0 ? 1 : 0;
  RowMarkers[SelectorRow] = marker;
  DrawSelector(SelectorRow);
  SetRowAllowed(SelectorRow, marker);
  UpdateColourMap(CurrentPictureData.palette);
  DrawPicture();
}

// Returns what the window title should say about the save.
std::string SaveVersion() {
  ShowBusyMark();
  WriteNewFile();
  DrawPicture();
  if (LastSavedVersion.empty()) return "all 36 versions exist, nothing saved";
  return "saved " + LastSavedVersion;
}

void ApplyPreset(int preset) {
  for (int row = 0; row < 16; ++row) {
    RowMarkers[row] = PresetMasks[preset][row];
    SetRowAllowed(row, RowMarkers[row]);
  }
  if (CombinationMode) SetRowAllowed(SelectorRow, 1);
  DrawMarkersAndSelector();
  RemapAndRedraw();
}

void SwitchMode() {
  if (!CombinationMode) {
    CombinationMode = 1;
    SelectorColour = kCombinationSelectorColour;
    for (int row = 0; row < 16; ++row) {
      SavedRowMarkers[row] = RowMarkers[row];
      RowMarkers[row] = 0;
      SetRowAllowed(row, 0);
    }
    SetRowAllowed(SelectorRow, 1);
  } else {
    CombinationMode = 0;
    SelectorColour = kNormalSelectorColour;
    for (int row = 0; row < 16; ++row) {
      RowMarkers[row] = SavedRowMarkers[row];
      SetRowAllowed(row, RowMarkers[row]);
    }
  }
  DrawMarkersAndSelector();
  RemapAndRedraw();
}

void ShowHelpScreen() {
  SetTextMode();
  ShowHelp();
  SetGraphicsMode();
  LoadDacPalette();
  DrawPaletteBar();
  DrawMarkersAndSelector();
  RemapAndRedraw();
}

// The picture with its own palette until a key; the mapping is not recomputed.
void ShowUntouched() {
  ViewUntouched = true;
  SetGraphicsMode();
  LoadDacPalette();
  DrawPicture();
  DrawPaletteBar();
  WindowCaption = CurrentPicture + " - untouched picture";
  WaitKey();
  ViewUntouched = false;
  LoadDacPalette();
  DrawPicture();
  DrawPaletteBar();
  DrawMarkersAndSelector();
  ShowBrightness(Brightness);
}

void EnterPicture() {
  SetGraphicsMode();
  LoadDacPalette();
  DrawPaletteBar();
  SelectorRow = 0;
  DrawMarkersAndSelector();
  if (CombinationMode) SetRowAllowed(0, 1);
  RemapAndRedraw();
}

// The busy mark stays while the next picture is read; a row that was only
// previewed stops being allowed.
void LeaveForNext() {
  ShowBusyMark();
  SetRowAllowed(SelectorRow, RowMarkers[SelectorRow]);
}

// Carries out one extended key; unknown scan codes do nothing.
void ExtendedCommand(uint8_t scanCode) {
  switch (scanCode) {
    case ScanCode::kRight: MoveSelector(1); break;
    case ScanCode::kLeft: MoveSelector(-1); break;
    case ScanCode::kUp: ChangeBrightness(Brightness + kBrightnessStep); break;
    case ScanCode::kDown: ChangeBrightness(Brightness - kBrightnessStep); break;
    case ScanCode::kF1: ShowHelpScreen(); break;
    case ScanCode::kDelete: ApplyPreset(kPresetDelete); break;
    case ScanCode::kF5:
    case ScanCode::kF6:
    case ScanCode::kF7:
    case ScanCode::kF8:
    case ScanCode::kF9: ApplyPreset(kPresetF5 + (scanCode - ScanCode::kF5)); break;
    default: break;
  }
}

// Waits for the next key by polling, as the editor's loop always has.
Key NextKey() {
  std::optional<Key> key;
  while (!key) key = PollKey();
  return *key;
}

}  // namespace

void FlushKeys() {
  while (PollKey()) {
  }
}

EditorResult RunEditor() {
  EnterPicture();
  SetCaption();
  for (;;) {
    FlushKeys();
    const Key key = NextKey();
    std::string note;
    if (key.character == 0) {
      ExtendedCommand(key.scanCode);
    } else {
      switch (key.character) {
        case '0': ChangeBrightness(0); break;
        case ' ': ToggleMarker(); break;
        case 'S':
        case 's': note = SaveVersion(); break;
        case 'O':
        case 'o': ShowUntouched(); break;
        case '\t': SwitchMode(); break;
        case 27: return EditorResult::Quit;
        case 13: LeaveForNext(); return EditorResult::Next;
        default: break;
      }
    }
    SetCaption(note);
  }
}
