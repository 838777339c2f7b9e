// The pictures a command line names: files as given, folders as the files
// directly in them.
#pragma once
#include <span>
#include <string>
#include <vector>

struct InputFile {
  std::string path;          // as given, or the folder joined with the name
  bool fromFolder = false;   // found in a folder: passed over when it is no picture
  std::string problem;       // not "": a folder that could not be listed, and why
};

// The inputs in order. A folder stands for its plain files (links to plain
// files count) whose names do not begin with a dot, in byte order of their
// names; a name that is not a folder stands for itself, whether it exists or not.
std::vector<InputFile> ListInputs(std::span<const std::string> inputs);
