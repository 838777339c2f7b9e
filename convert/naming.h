// The names of the converter's files: the names an input's file may take,
// and the choice among them in a folder, which gives each name once in a run
// and passes over every name the folder holds, in any case.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/options.h"

// The editor's version names for an input, in the order they are tried:
// base _0 ... _Z with .BMP, .PNG or .LMP, the base as the editor forms it
// from the upper-case name.
std::vector<std::string> VersionNamesFor(std::string_view inputPath, OutputFormat format);
// --same-name: the input's file name without its last extension, then .bmp, .png or .lmp.
std::string SameNameFor(std::string_view inputPath, OutputFormat format);

// A folder the run names files in: the output folder, or the preview
// sheets' folder. Both follow the same name rules; when both are one
// folder they share their sets of names.
struct NamedFolder {
  int fd = -1;
  std::string path;
  OutputFormat format = OutputFormat::Bmp;
  bool sameName = false;                       // --same-name, else the editor's versions
  std::set<std::string>* taken = nullptr;      // UpperCase of every name in the folder or chosen by this run
  std::set<std::string>* sameNames = nullptr;  // --same-name: the names this run chose
  std::vector<std::string> written;            // the files linked in, to be synced at the end
};

// Opens the folder, making it when it does not exist: its descriptor, or -1 and the problem.
int OpenOutputFolder(const std::string& folder, std::string& problem);
// The names in the folder open as folderFd, in upper case: versions pass over them without trying.
std::set<std::string> NamesInFolder(int folderFd);

// Chooses the name of an input's file in the folder and takes it: "" and
// the name, or the problem (all 36 versions taken; with --same-name, a name
// this run chose already).
std::string ChooseName(const NamedFolder& folder, const std::string& input, std::string& name);
// The file could not take the name tried: another program took it meanwhile.
// "" and the next free version, taken, or the problem (with --same-name the
// name is the only one).
std::string ChooseNameAgain(const NamedFolder& folder, const std::string& input, const std::string& tried,
                            std::string& name);
// The name the input's file would have taken, for a file that could not be
// written: the first free one, or the first of all.
std::string IntendedName(const NamedFolder& folder, const std::string& input);
// Takes a file this run linked in under the name out of the folder again.
void TakeOut(NamedFolder& folder, const std::string& name);
