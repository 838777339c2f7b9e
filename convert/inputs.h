// The pictures a command line names: files as given, folders as the files
// directly in them, and the glow mask of each.
#pragma once
#include <span>
#include <string>
#include <vector>

struct InputFile {
  std::string path;          // as given, or the folder joined with the name
  bool fromFolder = false;   // found in a folder: passed over when it is no picture
  std::string problem;       // not "": a folder that could not be listed, or masks that cannot be told apart, and why
  std::string glowMask;      // the mask picture found beside it; "" for none
};

// The inputs in order. A folder stands for its plain files (links to plain
// files count) whose names do not begin with a dot, in byte order of their
// names; a name that is not a folder stands for itself, whether it exists or not.
//
// With findGlowMasks, the mask of a file NAME.EXT is the plain file
// NAME_glow.ANY beside it (the name compared ignoring ASCII case, the
// extension any); two such files are a problem of the input. A file that is
// a mask (of another input, one of two beside one, or the one named in
// sharedMask, links followed) is not converted as a picture: found in a
// folder it is left out of the inputs, named as an input it is refused (its
// problem says whose mask it is).
std::vector<InputFile> ListInputs(std::span<const std::string> inputs, bool findGlowMasks = false,
                                  const std::string& sharedMask = "");
