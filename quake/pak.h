// The game's PAK archive: its header and directory, checked against the
// file's length, and the members a path selects. Pure: the directory is
// read from its own bytes, so that a caller reads no member to list them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kPakHeaderSize = 12;
constexpr std::size_t kPakEntrySize = 64;

struct PakHeader {
  bool read = false;            // true: the directory's place is known; false: problem says why
  uint32_t directoryOffset = 0;
  uint32_t directorySize = 0;   // a multiple of 64, inside the file
  std::string problem;
};

// The header (the file's first 12 bytes; more are ignored) of a PAK file of
// fileSize bytes. Refused when the magic is not "PACK", the header is cut
// short, or the directory's offset or size is negative, is no whole number
// of entries, or passes the end of the file.
PakHeader ReadPakHeader(std::span<const uint8_t> header, uint64_t fileSize);

struct PakMember {
  std::string path;             // the name field up to its first NUL: a path with '/'
  uint32_t offset = 0;          // of its data from the start of the archive
  uint32_t size = 0;            // its offset + size lies inside the archive
};

struct PakDirectory {
  bool read = false;            // true: members hold the directory; false: problem says why
  std::vector<PakMember> members;  // in the directory's order
  std::string problem;          // one line, e.g. "PAK member maps/e1m1.bsp (...) passes the end of the file"
};

// The members listed in the directory's bytes (directorySize of them, read
// from directoryOffset) of an archive of fileSize bytes. Refused when the
// bytes are fewer than the header says, or a member's offset or size is
// negative or passes the end of the archive.
PakDirectory ReadPakDirectory(const PakHeader& header, std::span<const uint8_t> directory, uint64_t fileSize);

// Header and directory of an archive held whole in memory.
PakDirectory ReadPak(std::span<const uint8_t> file);

// The members a path selects, as indices in directory order: the member of
// exactly that path; else those whose path equals it ignoring ASCII case;
// else those inside it taken as a folder ("maps" or "maps/" selects
// "maps/e1m1.bsp"; exactly, else ignoring case). "" and "/" select every
// member. Empty when nothing matches.
std::vector<std::size_t> SelectPakMembers(const PakDirectory& directory, std::string_view path);
