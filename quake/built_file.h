// A file of the game made or remade in memory: its bytes, or the one-line
// reason it was not made.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quake/refused.h"

struct BuiltFile {
  bool built = false;          // true: bytes hold the file; false: problem says why
  std::vector<uint8_t> bytes;
  std::string problem;         // one line, e.g. "two lumps are named wall"
};

// A refusal with its reason.
inline BuiltFile RefuseFile(std::string reason) { return Refused<BuiltFile>(std::move(reason)); }
