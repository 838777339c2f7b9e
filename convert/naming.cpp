// The converter's file names and the folders it names files in.
#include "convert/naming.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/ascii_case.h"
#include "core/paths.h"
#include "core/saved_file.h"

namespace {

// The extension of the format's files, in lower case.
std::string_view ExtensionOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::Png: return ".png";
    case OutputFormat::Lmp: return ".lmp";
    case OutputFormat::Wad: return ".wad";
    case OutputFormat::Bmp:
    case OutputFormat::ColourMap:  // one file of the name -o gives
    case OutputFormat::PaletteFile:
      break;
  }
  return ".bmp";
}

// The first version name nothing holds yet in the folder, or "" when all 36 are taken.
std::string FreeVersion(const NamedFolder& folder, const std::string& input) {
  for (const std::string& name : VersionNamesFor(input, folder.format)) {
    // The set holds upper-case names, so the lookup folds the case too: where the folder holds
    // wall_0.bmp, WALL_0.BMP counts as taken and WALL_1.BMP is tried next.
    if (folder.taken->count(UpperCase(name)) == 0) return name;
  }
  return "";
}

}  // namespace

std::vector<std::string> VersionNamesFor(std::string_view inputPath, OutputFormat format) {
  const std::string base = VersionBase(UpperCase(NameOf(inputPath)));
  std::vector<std::string> names;
  for (const char version : kVersionCharacters) {
    std::string name = VersionName(base, version);
    // Swaps the last four characters for the format's extension, so each extension must be four
    // characters with its dot: WALL_0.BMP becomes WALL_0.PNG.
    name.replace(name.size() - 4, 4, UpperCase(ExtensionOf(format)));
    names.push_back(std::move(name));
  }
  return names;
}

std::string SameNameFor(std::string_view inputPath, OutputFormat format) {
  return std::string(StemOf(NameOf(inputPath))) + std::string(ExtensionOf(format));
}

int OpenOutputFolder(const std::string& folder, std::string& problem) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Only a missing folder is made, and one level of it: with the parent missing too, mkdir fails.
  // After that errno is mkdir's, and EEXIST can mean a link to nowhere, since open follows the
  // link and mkdir does not.
  if (fd < 0 && errno == ENOENT && mkdir(folder.c_str(), 0777) == 0) {
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd >= 0) return fd;
  // Kept at once, because the calls below may change errno.
  const int error = errno;
  problem = std::strerror(error);
  // A link whose target is missing cannot be opened, nor a folder made in its place.
  char target[4096];
  const ssize_t length = error == EEXIST ? readlink(folder.c_str(), target, sizeof target) : -1;
  if (length >= 0) {
    // readlink writes no terminating zero, so its length bounds the text.
    problem = "it is a link to " + std::string(target, static_cast<std::size_t>(length)) + ", which does not exist";
  }
  return fd;
}

std::set<std::string> NamesInFolder(int folderFd) {
  std::set<std::string> names;
  // closedir closes the descriptor it works on, so the listing gets a duplicate and folderFd stays
  // open for the caller. Both share one read position, which the listing moves to the end.
  const int listing = dup(folderFd);
  if (listing < 0) return names;
  DIR* directory = fdopendir(listing);
  if (directory == nullptr) {
    close(listing);
    return names;
  }
  while (const dirent* entry = readdir(directory)) names.insert(UpperCase(entry->d_name));
  closedir(directory);
  return names;
}

std::string ChooseName(const NamedFolder& folder, const std::string& input, std::string& name) {
  name = folder.sameName ? SameNameFor(input, folder.format) : FreeVersion(folder, input);
  // Only the versions can run out: a same name ends in its extension and is never empty.
  if (name.empty()) {
    const std::vector<std::string> names = VersionNamesFor(input, folder.format);
    return "all 36 versions " + PathIn(folder.path, names.front()) + " to " + names.back() + " exist";
  }
  if (folder.sameName && !folder.sameNames->insert(name).second) {
    return PathIn(folder.path, name) + " was already written from another input of this run";
  }
  // Done for both kinds of name, so that versions chosen from the same set pass over this one.
  folder.taken->insert(UpperCase(name));
  return "";
}

std::string ChooseNameAgain(const NamedFolder& folder, const std::string& input, const std::string& tried,
                            std::string& name) {
  const std::string path = PathIn(folder.path, tried);
  if (folder.sameName) return path + " exists (--force replaces it)";
  // The name tried entered the set when it was chosen, so the search moves past it: after
  // WALL_0.BMP comes WALL_1.BMP if that is free.
  name = FreeVersion(folder, input);
  if (name.empty()) return "all 36 versions of " + path + " exist";
  folder.taken->insert(UpperCase(name));
  return "";
}

std::string IntendedName(const NamedFolder& folder, const std::string& input) {
  // Neither set changes here, so a later input may still be given this name.
  std::string name = folder.sameName ? SameNameFor(input, folder.format) : FreeVersion(folder, input);
  if (name.empty()) name = VersionNamesFor(input, folder.format).front();
  return name;
}

void TakeOut(NamedFolder& folder, const std::string& name) {
  unlinkat(folder.fd, name.c_str(), 0);
  std::erase(folder.written, name);
}
