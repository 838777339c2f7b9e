// The error report that ends the run after an unforeseen failure.
#include "app/error_trap.h"

#include <new>
#include <string>

#include "app/run_end.h"
#include "bmp/current_picture.h"
#include "pc/area.h"
#include "pc/console.h"
#include "pc/dos_error.h"
#include "pc/dos_files.h"
#include "pc/process.h"
#include "pc/vga.h"

namespace {

// The directory the report puts in front of a picture named without a folder.
// The report must come out even when the current directory itself cannot be
// read (removed under the program, say): then it shows the name alone.
void PrintReportedDirectory() {
  if (TheJob.CurrentPicture.find_first_of("\\/") != std::string::npos) return;
  std::string directory;
  try {
    directory = CurrentDirectory();
  } catch (const DosError&) {
    return;
  } catch (const std::bad_alloc&) {
    return;
  }
  PrintText(directory);
  PrintText("/");
}

}  // namespace

void ReportError(int errorNumber) {
  SetTextMode();
  ClearScreen();
  // Each piece is placed on its own, so a long folder moves to the next line whole.
  PrintText("(");
  PrintReportedDirectory();
  PrintText(TheJob.CurrentPicture);
  PrintText(")");
  EndLine();
  EndLine();
  PrintText("Error: #");
  PrintNumber(errorNumber);
  PrintText(" in Area #");
  PrintNumber(static_cast<int>(AreaNumber));
  EndLine();
  EndLine();
  PrintText("Please email those numbers and what you did before they appeared");
  EndLine();
  PrintText("to ");
  PrintText(kContactAddress);
  EndLine();
  EndLine();
  PrintText("Thank you!");
  EndLine();
  EndLine();
  PrintText("Terminated...");
  EndLine();
  EndProgram(1);
}
