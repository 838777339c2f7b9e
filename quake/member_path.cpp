// A command line's name for a member of an archive.
#include "quake/member_path.h"

#include <sys/stat.h>

namespace {

// Splits an argument by asking the file system which of its parts exist, so the result depends on
// the files present at the time of the call.
bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

bool IsPlainFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

MemberPath SplitMemberPath(const std::string& argument) {
  if (Exists(argument)) return {argument, "", false};
  // Goes from the last ':' to the first: "a:b:c" tries "a:b", then "a". Stopping at position 0
  // keeps colon - 1 from wrapping.
  for (std::size_t colon = argument.rfind(':'); colon != std::string::npos && colon > 0;
       colon = argument.rfind(':', colon - 1)) {
    const std::string file = argument.substr(0, colon);
    if (IsPlainFile(file)) return {file, argument.substr(colon + 1), true};
  }
  return {argument, "", false};
}
