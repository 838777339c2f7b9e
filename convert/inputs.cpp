// The pictures a command line names.
#include "convert/inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "core/ascii_case.h"
#include "core/paths.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsPlainFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The file a path stands for, links followed; (0, 0) when there is none.
using Identity = std::pair<dev_t, ino_t>;
Identity IdentityOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {0, 0};
  return {status.st_dev, status.st_ino};
}

// The names in the folder that do not begin with a dot, in byte order; "" or the problem.
std::string ListFolder(const std::string& folder, std::vector<std::string>& names) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return std::string("folder could not be listed: ") + std::strerror(errno);
  errno = 0;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    names.emplace_back(entry->d_name);
  }
  const int error = errno;
  closedir(directory);
  if (error != 0) return std::string("folder could not be listed: ") + std::strerror(error);
  std::sort(names.begin(), names.end());
  return "";
}

void AddFolder(const std::string& folder, std::vector<InputFile>& files) {
  std::vector<std::string> names;
  const std::string problem = ListFolder(folder, names);
  if (!problem.empty()) {
    files.push_back({folder, false, problem, ""});
    return;
  }
  for (const std::string& name : names) {
    std::string path = JoinPath(folder, name);
    if (IsPlainFile(path)) files.push_back({std::move(path), true, "", ""});
  }
}

constexpr std::string_view kGlowSuffix = "_glow";

// The masks of one folder: for the lower-case NAME of every NAME_glow.EXT in
// it, those files' names.
using FolderMasks = std::map<std::string, std::vector<std::string>>;

FolderMasks MasksIn(const std::string& folder) {
  FolderMasks masks;
  std::vector<std::string> names;
  if (!ListFolder(folder, names).empty()) return masks;
  for (const std::string& name : names) {
    if (StemOf(name).size() == name.size()) continue;  // no extension
    const std::string stem = LowerCase(StemOf(name));
    if (stem.size() <= kGlowSuffix.size() || !stem.ends_with(kGlowSuffix)) continue;
    if (!IsPlainFile(PathIn(folder, name))) continue;
    masks[stem.substr(0, stem.size() - kGlowSuffix.size())].push_back(name);
  }
  return masks;
}

// Finds the mask of every file, and notes each mask found (the one of a
// picture, or each of two beside one) with the picture it belongs to.
void FindGlowMasks(std::vector<InputFile>& files, std::map<Identity, std::string>& maskOwners) {
  std::map<std::string, FolderMasks> folders;
  for (InputFile& file : files) {
    if (!file.problem.empty()) continue;
    const std::string folder = FolderOf(file.path);
    const std::string_view name = NameOf(file.path);
    auto known = folders.find(folder);
    if (known == folders.end()) known = folders.emplace(folder, MasksIn(folder)).first;
    const auto found = known->second.find(LowerCase(StemOf(name)));
    if (found == known->second.end()) continue;
    const std::vector<std::string>& masks = found->second;
    if (masks.size() == 1) {
      file.glowMask = PathIn(folder, masks.front());
    } else {
      file.problem = "more than one glow mask beside it: " + masks[0] + " and " + masks[1];
    }
    for (const std::string& mask : masks) {
      maskOwners.emplace(IdentityOf(PathIn(folder, mask)),
                         (masks.size() == 1 ? "the glow mask of " : "one of the glow masks beside ") + file.path);
    }
  }
}

}  // namespace

std::vector<InputFile> ListInputs(std::span<const std::string> inputs, bool findGlowMasks,
                                  const std::string& sharedMask) {
  std::vector<InputFile> files;
  for (const std::string& input : inputs) {
    if (IsFolder(input)) {
      AddFolder(input, files);
    } else {
      files.push_back({input, false, "", ""});
    }
  }
  std::map<Identity, std::string> maskOwners;
  if (!sharedMask.empty()) maskOwners.emplace(IdentityOf(sharedMask), "the --glow mask");
  if (findGlowMasks) FindGlowMasks(files, maskOwners);
  maskOwners.erase({0, 0});
  if (maskOwners.empty()) return files;
  // A mask found in a folder is passed over; one named as an input is refused.
  std::erase_if(files, [&maskOwners](const InputFile& file) {
    return file.fromFolder && maskOwners.count(IdentityOf(file.path)) != 0;
  });
  for (InputFile& file : files) {
    const auto owner = maskOwners.find(IdentityOf(file.path));
    if (owner == maskOwners.end() || !file.problem.empty()) continue;
    file.problem = "it is " + owner->second + ", not a picture to convert of its own";
    file.glowMask.clear();
  }
  return files;
}
