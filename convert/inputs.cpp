// The pictures a command line names.
#include "convert/inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsPlainFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void AddFolder(const std::string& folder, std::vector<InputFile>& files) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) {
    files.push_back({folder, false, std::string("folder could not be listed: ") + std::strerror(errno)});
    return;
  }
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    names.emplace_back(entry->d_name);
  }
  const int error = errno;
  closedir(directory);
  if (error != 0) {
    files.push_back({folder, false, std::string("folder could not be listed: ") + std::strerror(error)});
    return;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = prefix + name;
    if (IsPlainFile(path)) files.push_back({std::move(path), true, ""});
  }
}

}  // namespace

std::vector<InputFile> ListInputs(std::span<const std::string> inputs) {
  std::vector<InputFile> files;
  for (const std::string& input : inputs) {
    if (IsFolder(input)) {
      AddFolder(input, files);
    } else {
      files.push_back({input, false, ""});
    }
  }
  return files;
}
