// The program's run: start-up with its title and the picture list, the
// output folder, the picture loop, the goodbye line, all inside the error trap.
#include "app/program_flow.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/error_trap.h"
#include "app/folder_dialog.h"
#include "app/run_end.h"
#include "bmp/bmp_reader.h"
#include "bmp/current_picture.h"
#include "core/ascii_case.h"
#include "editor/editor.h"
#include "editor/editor_state.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "pc/area.h"
#include "pc/console.h"
#include "pc/dos_error.h"
#include "pc/dos_files.h"
#include "pc/process.h"
#include "pc/rom_font.h"
#include "pc/vga.h"

ProgramRun TheRun;

namespace {

// A command-line word names a picture when, in upper case, it ends so; the
// folder scan finds the pictures by the pattern.
bool NamesPicture(const std::string& upperWord) { return upperWord.ends_with(".BMP"); }
constexpr std::string_view kPicturePattern = "*.BMP";

// The title fills row 1 exactly, padded with blanks to the 80 columns.
constexpr std::string_view kTitleText = " QUAKE HUESMITH V1.0";

// Appends a name, with the name to open it by, while the list has room; a
// name beyond its 255 places is left out and counted.
void AddPicture(std::string name, std::string file) {
  if (TheRun.PictureCount < kMaxPictures) {
    ++TheRun.PictureCount;
    TheRun.PictureList[TheRun.PictureCount] = std::move(name);
    TheRun.PictureFiles[TheRun.PictureCount] = std::move(file);
  } else {
    ++TheRun.PicturesLeftOut;
  }
}

// Tells the user that names did not fit, under the stage prefix of the line above.
void ReportPicturesLeftOut(std::string_view prefix) {
  if (TheRun.PicturesLeftOut == 0) return;
  PrintText(prefix);
  PrintNumber(TheRun.PicturesLeftOut);
  PrintText("more BMP-File(s) left out: the list holds 255");
  EndLine();
}

void PrintTitle() {
  SetTextColour(14, 4);
  PrintText(std::string(kTitleText) + std::string(kTextColumns - kTitleText.size(), ' '));
  SetTextColour(7, 0);
  EndLine();
}

[[noreturn]] void ExplainUsage() {
  PrintText("Put your BMP files into the same directory as HUESMITH");
  EndLine();
  PrintText("or mention them in the command line like this:");
  EndLine();
  EndLine();
  PrintText(" HUESMITH PICTURE.BMP or");
  EndLine();
  EndLine();
  PrintText(" HUESMITH C:\\PICS\\PICTURE.BMP");
  EndLine();
  EndLine();
  StopRun();
}

void StartUp() {
  SetTextMode();
  SetCursor(1, 1);
  ShowCursor(true);
  ClearScreen();
  PrintTitle();

  AreaNumber = Area::Init;
  ResetEditorMode();
  LoadPresetMasks();
  LoadRomFont();
  ParseCommandLine(CommandWords());
  if (TheRun.PictureCount > 0) {
    PrintText("Init:");
    PrintNumber(TheRun.PictureCount);
    PrintText("BMP-File(s) Detected in the command line");
    EndLine();
    ReportPicturesLeftOut("Init:");
    EndLine();
  }

  SelectStartupRows();
  LoadReferencePalette();

  AreaNumber = Area::DirCheck;
  PrintText("DirCheck:");
  if (TheRun.PictureCount == 0) {
    ScanCurrentDirectory();
    PrintNumber(TheRun.PictureCount);
    PrintText("BMP-File(s) Detected in ");
    PrintText(CurrentDirectory());
    EndLine();
    ReportPicturesLeftOut("DirCheck:");
    EndLine();
    if (TheRun.PictureCount == 0) ExplainUsage();
  }
  ChooseOutputFolder();
}

void ConvertPictures() {
  for (int i = 1; i <= TheRun.PictureCount; ++i) {
    TheJob.CurrentPicture = TheRun.PictureList[i];
    TheJob.CurrentPictureFile = TheRun.PictureFiles[i];
    if (AnalysePicture() == Analysis::Refused) continue;
    if (RunEditor() == EditorResult::Quit) break;
  }
}

// The report needs a little memory of its own; should even that run out,
// one line on standard error says so.
[[noreturn]] void ReportFailure(int errorNumber) {
  try {
    ReportError(errorNumber);
  } catch (const std::bad_alloc&) {
    EndOutOfMemory();
  }
}

[[noreturn]] void SayGoodbye() {
  SetTextMode();
  ClearScreen();
  EndLine();
  PrintText("Thanx for using HUESMITH! Email to ");
  PrintText(kContactAddress);
  EndLine();
  EndProgram(0);
}

}  // namespace

void Main() {
  PrepareTextDrawing();
  // The trap: every failure from here to the end of the run is reported with
  // its number and the area entered last, and ends the program.
  try {
    StartUp();
    ConvertPictures();
    SayGoodbye();
  } catch (const DosError& error) {
    ReportFailure(error.number);
  } catch (const std::bad_alloc&) {
    ReportFailure(7);
  }
}

void ParseCommandLine(std::span<const std::string> words) {
  // The host hands the words over already separated, so a blank or a tab
  // inside a word belongs to it: a picture name may hold blanks.
  for (const std::string& typed : words) {
    const std::string word = UpperCase(typed);
    if (word == "-CRAZY") TheJob.CrazyMode = true;
    if (NamesPicture(word)) AddPicture(word, word);
  }
}

void ScanCurrentDirectory() {
  for (std::string name = FindFirstFile(kPicturePattern, kPlainFiles); !name.empty(); name = FindNextFile()) {
    AddPicture(UpperCase(name), name);
  }
}

std::vector<std::string> RunPictureFiles(std::span<const std::string> words) {
  std::vector<std::string> files;
  for (const std::string& typed : words) {
    const std::string word = UpperCase(typed);
    if (NamesPicture(word)) files.push_back(HostPathOf(word));
  }
  if (!files.empty()) return files;
  return ListMatchingNames(kPicturePattern, kPlainFiles);
}
