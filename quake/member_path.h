// A command line's name for a member of an archive: "pak0.pak:maps/e1m1.bsp".
#pragma once
#include <string>

struct MemberPath {
  std::string file;     // the file to open
  std::string member;   // the path inside it; "" for the whole file
  bool hasMember = false;  // the argument named a member (which may be "" after a trailing ':')
};

// How the argument splits. A name that exists in the file system is that
// file, ':' and all. Otherwise the longest part before a ':' that names a
// plain file is the archive and the rest the member's path; with none, the
// argument stands for itself (a missing file, reported as such by its reader).
MemberPath SplitMemberPath(const std::string& argument);
