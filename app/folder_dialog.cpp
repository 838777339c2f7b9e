// The output folder dialog on the text screen, and the clearing of an existing folder.
#include "app/folder_dialog.h"

#include <string>

#include "app/run_end.h"
#include "bmp/bmp_writer.h"
#include "core/ascii_case.h"
#include "pc/console.h"
#include "pc/dos_files.h"
#include "pc/keyboard.h"
#include "pc/line_input.h"

namespace {

constexpr std::size_t kMaxFolderName = 8;
constexpr char kEscape = 27;

// A DOS name never ends in a blank: DOS drops them, and so does the dialog.
std::string WithoutTrailingBlanks(std::string name) {
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// Shows the menu for an existing entry and acts on the first key that means
// something. Returns true when the folder is settled (cleared or added to),
// false when the user wants to type another name.
bool AskAboutExistingFolder(const std::string& name) {
  PrintText(CurrentDirectory());
  PrintText("/");
  PrintText(name);
  PrintText(" already exists!");
  EndLine();
  PrintText("[N]ew name/[D]elete/[A]dd/exit - (N/D/A/ESC) >");
  for (;;) {
    // Other keys, extended ones included (they read as 0), are not echoed.
    const char key = WaitKey();
    switch (key) {
      case 'd':
      case 'D':
        PrintText(std::string(1, key));
        EndLine();
        EndLine();
        PrintText("DirCheck: Clearing Folder ");
        PrintText(name);
        EndLine();
        ClearFolder(name);
        return true;
      case 'n':
      case 'N':
        PrintText(std::string(1, key));
        EndLine();
        EndLine();
        PrintText("Try another one");
        EndLine();
        return false;
      case 'a':
      case 'A':
        PrintText(std::string(1, key));
        EndLine();
        return true;
      case kEscape:
        EndLine();
        EndLine();
        StopRun();
      default:
        break;
    }
  }
}

}  // namespace

void ChooseOutputFolder() {
  PrintText("Please enter the directory name for the new BMP's (max 8 chars).");
  EndLine();
  PrintText("(press <ENTER> to cancel)");
  EndLine();
  for (;;) {
    std::string name = WithoutTrailingBlanks(UpperCase(ReadLine(">")));
    EndLine();
    if (name.empty()) StopRun();
    if (name.size() > kMaxFolderName) name = WithoutTrailingBlanks(name.substr(0, kMaxFolderName));

    // A plain file of that name is found as well: it is offered like a
    // folder, and clearing it then fails to enter it.
    if (FindFirstFile(name, kPlainFilesAndFolders).empty()) {
      EndLine();
      PrintText("DirCheck: Creating Folder ");
      PrintText(name);
      EndLine();
      MakeDirectory(name);
      TheJob.OutputFolder = name;
      return;
    }
    if (AskAboutExistingFolder(name)) {
      TheJob.OutputFolder = name;
      return;
    }
  }
}

void ClearFolder(std::string_view name) {
  const DirectoryMark start = MarkCurrentDirectory();
  ChangeDirectory(name);
  // Only the real folder of that name inside the starting directory is
  // cleared: a link that leads elsewhere loses nothing.
  if (IsFolderDirectlyInside(start, name) && !FindFirstFile("*.*", kPlainFiles).empty()) {
    DeleteFiles("*.*");
  }
  ReturnToDirectory(start);
}
