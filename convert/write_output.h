// The converter's files on the disk: each written whole or not at all
// (files/whole_file.h), under a name that must be free or that it replaces.
// Writing and naming are two steps, so that many files can be written side
// by side while their names are chosen in order. Files are not synced as
// they are written: a run makes all of them safe on the disk together with
// SyncOutputs before it ends (a crash of the machine before that may lose a
// file, but never leaves a partial one under its name).
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "files/whole_file.h"

enum class OutputMode {
  NewName,  // the name must not exist yet; an existing entry is never touched
  Replace,  // an existing file of that name is replaced in one step
};

enum class OutputOutcome { Written, NameExists, Failed };

struct OutputResult {
  OutputOutcome outcome = OutputOutcome::Failed;
  std::string problem;  // Failed: the system's reason, e.g. "No space left on device"
};

// Writes bytes into a file of the folder open as folderFd that has no name
// yet. "" or the system's reason; file is then discarded already.
std::string StartOutputFile(int folderFd, std::span<const uint8_t> bytes, WholeFile& file);
// Gives the started file the name in the folder it was started in (no
// folder part). Written: it stands whole
// under the name. NameExists (NewName only): nothing changed, file can be
// given another name. Failed: file is discarded, an existing file as it was.
OutputResult NameOutputFile(WholeFile& file, const std::string& name, OutputMode mode);

// Both steps at once.
OutputResult WriteOutputFile(int folderFd, const std::string& name, std::span<const uint8_t> bytes, OutputMode mode);

// The files of those names in the folder open as folderFd, and the folder,
// synced to the disk. The disk's work on each file begins as soon as it is
// written, so that most of it is done by then, and one journal commit
// serves them all. "" or the system's reason for the first that failed.
std::string SyncOutputs(int folderFd, std::span<const std::string> names);
