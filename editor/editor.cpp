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
#include "pc/frame.h"
#include "pc/keyboard.h"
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
  std::string caption = TheJob.CurrentPicture;
  caption += TheSelection.CombinationMode ? " - combination mode" : " - normal mode";
  caption += " - brightness ";
  caption += std::to_string(TheSelection.Brightness);
  if (!note.empty()) {
    caption += " - ";
    caption += note;
  }
  WindowCaption = caption;
}

// Engine run and full redraw after a change of the mapping.
void RemapAndRedraw() {
  UpdateColourMap(TheJob.CurrentPictureData.palette);
  DrawPicture();
  ShowBrightness(TheSelection.Brightness);
}

void MoveSelector(int step) {
  if (TheSelection.CombinationMode && TheSelection.RowMarkers[TheEditor.SelectorRow] == 0) {
    SetRowAllowed(TheEditor.SelectorRow, 0);
  }
  EraseSelector(TheEditor.SelectorRow);
  TheEditor.SelectorRow = (TheEditor.SelectorRow + step + 16) % 16;
  if (TheSelection.CombinationMode) {
    SetRowAllowed(TheEditor.SelectorRow, 1);
    RemapAndRedraw();
  }
  DrawSelector(TheEditor.SelectorRow);
}

void ChangeBrightness(int newValue) {
  if (newValue > kBrightnessLimit) newValue = kBrightnessLimit;
  if (newValue < -kBrightnessLimit) newValue = -kBrightnessLimit;
  TheSelection.Brightness = static_cast<int16_t>(newValue);
  RemapAndRedraw();
}

void ToggleMarker() {
  const uint8_t marker = TheSelection.RowMarkers[TheEditor.SelectorRow] == 0 ? 1 : 0;
  TheSelection.RowMarkers[TheEditor.SelectorRow] = marker;
  DrawSelector(TheEditor.SelectorRow);
  SetRowAllowed(TheEditor.SelectorRow, marker);
  UpdateColourMap(TheJob.CurrentPictureData.palette);
  DrawPicture();
}

// Returns what the window title should say about the save.
std::string SaveVersion() {
  ShowBusyMark();
  WriteNewFile();
  DrawPicture();
  if (TheJob.LastSavedVersion.empty()) return "all 36 versions exist, nothing saved";
  return "saved " + TheJob.LastSavedVersion;
}

void ApplyPreset(int preset) {
  for (int row = 0; row < 16; ++row) {
    TheSelection.RowMarkers[row] = TheTables.PresetMasks[preset][row];
    SetRowAllowed(row, TheSelection.RowMarkers[row]);
  }
  if (TheSelection.CombinationMode) SetRowAllowed(TheEditor.SelectorRow, 1);
  DrawMarkersAndSelector();
  RemapAndRedraw();
}

void SwitchMode() {
  if (!TheSelection.CombinationMode) {
    TheSelection.CombinationMode = 1;
    TheEditor.SelectorColour = kCombinationSelectorColour;
    for (int row = 0; row < 16; ++row) {
      TheEditor.SavedRowMarkers[row] = TheSelection.RowMarkers[row];
      TheSelection.RowMarkers[row] = 0;
      SetRowAllowed(row, 0);
    }
    SetRowAllowed(TheEditor.SelectorRow, 1);
  } else {
    TheSelection.CombinationMode = 0;
    TheEditor.SelectorColour = kNormalSelectorColour;
    for (int row = 0; row < 16; ++row) {
      TheSelection.RowMarkers[row] = TheEditor.SavedRowMarkers[row];
      SetRowAllowed(row, TheSelection.RowMarkers[row]);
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
  TheEditor.ViewUntouched = true;
  SetGraphicsMode();
  LoadDacPalette();
  DrawPicture();
  DrawPaletteBar();
  WindowCaption = TheJob.CurrentPicture + " - untouched picture";
  WaitKey();
  TheEditor.ViewUntouched = false;
  LoadDacPalette();
  DrawPicture();
  DrawPaletteBar();
  DrawMarkersAndSelector();
  ShowBrightness(TheSelection.Brightness);
}

void EnterPicture() {
  SetGraphicsMode();
  LoadDacPalette();
  DrawPaletteBar();
  TheEditor.SelectorRow = 0;
  DrawMarkersAndSelector();
  if (TheSelection.CombinationMode) SetRowAllowed(0, 1);
  RemapAndRedraw();
}

// The busy mark stays while the next picture is read; a row that was only
// previewed stops being allowed.
void LeaveForNext() {
  ShowBusyMark();
  SetRowAllowed(TheEditor.SelectorRow, TheSelection.RowMarkers[TheEditor.SelectorRow]);
}

// Carries out one extended key; unknown scan codes do nothing.
void ExtendedCommand(uint8_t scanCode) {
  switch (scanCode) {
    case ScanCode::kRight: MoveSelector(1); break;
    case ScanCode::kLeft: MoveSelector(-1); break;
    case ScanCode::kUp: ChangeBrightness(TheSelection.Brightness + kBrightnessStep); break;
    case ScanCode::kDown: ChangeBrightness(TheSelection.Brightness - kBrightnessStep); break;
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
