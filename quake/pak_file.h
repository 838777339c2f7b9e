// Reading a PAK archive from its file: the header and the directory alone,
// never the members, and then one member at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quake/pak.h"

struct PakListing {
  PakDirectory directory;  // read false with the reason: the system's message or the format's refusal
  uint64_t fileSize = 0;
  uint64_t bytesRead = 0;  // the bytes read from the file: 12 and the directory's
};

// The directory of the archive at path, reading its header and directory
// only. Refused as the pure reader refuses, or when the path is no plain file
// or cannot be read.
PakListing ReadPakListing(const std::string& path);

// Reads one member listed in the archive at path into bytes: "" or the reason
// (the system's message, an archive cut short since it was listed, a member
// larger than any file the converter reads); bytes is empty then.
std::string ReadPakMember(const std::string& path, const PakMember& member, std::vector<uint8_t>& bytes);
