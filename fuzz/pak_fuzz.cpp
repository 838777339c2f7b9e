// Feeds arbitrary bytes to the PAK reader: a directory read lists members
// inside the archive, reads the same from its own bytes as from the whole
// file, and each member's path selects it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "quake/pak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  const PakDirectory directory = ReadPak(file);
  if (!directory.read) {
    CheckReason(directory.problem);
    return 0;
  }
  const PakHeader header = ReadPakHeader(file.first(kPakHeaderSize), size);
  const PakDirectory alone = ReadPakDirectory(header, file.subspan(header.directoryOffset, header.directorySize), size);
  if (!alone.read || alone.members.size() != directory.members.size()) Finding("directory read alone differs");
  for (std::size_t i = 0; i < directory.members.size() && i < 64; ++i) {
    const PakMember& member = directory.members[i];
    if (uint64_t{member.offset} + member.size > size) Finding("member outside the archive");
    const std::vector<std::size_t> selected = SelectPakMembers(directory, member.path);
    if (std::find(selected.begin(), selected.end(), i) == selected.end()) Finding("a member's own path does not select it");
  }
  return 0;
}
