// Feeds arbitrary bytes to the WAD2 reader and writer. A directory read
// lists pictures inside the file; each mip texture put back as it is leaves
// every lump's data as it was, and a lump added reads back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "quake/wad2.h"
#include "quake/wad2_reader.h"
#include "quake/wad2_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  const WadDirectory directory = ReadWad2(file);
  if (!directory.read) {
    CheckReason(directory.problem);
    return 0;
  }
  const std::vector<GamePicture> pictures = ListWadPictures(directory);
  CheckListing(pictures, file);
  WadPalette(directory);

  const std::vector<WadLump> added = {{"fuzz~added", kPictureLump, {1, 0, 0, 0, 1, 0, 0, 0, 7}}};
  const BuiltFile grown = UpdateWad2(file, added);
  if (!grown.built) {
    CheckReason(grown.problem);
  } else {
    const WadDirectory after = ReadWad2(grown.bytes);
    if (!after.read || after.entries.size() != directory.entries.size() + 1) Finding("added lump does not read back");
    for (std::size_t e = 0; e < directory.entries.size(); ++e) {
      if (Copy(after.entries[e].data) != Copy(directory.entries[e].data)) Finding("a lump changed when another was added");
    }
  }
  for (const WadEntry& entry : directory.entries) {
    if (entry.name.empty() || entry.name.size() > 15) continue;
    const BuiltFile same = UpdateWad2(file, std::vector<WadLump>{{entry.name, entry.type, Copy(entry.data)}});
    if (!same.built) {
      CheckReason(same.problem);
      continue;
    }
    // Overwritten where it lies, or laid out again: either way every lump keeps its data.
    const WadDirectory after = ReadWad2(same.bytes);
    if (!after.read || after.entries.size() != directory.entries.size()) Finding("lump put back changes the directory");
    for (std::size_t e = 0; e < directory.entries.size(); ++e) {
      if (Copy(after.entries[e].data) != Copy(directory.entries[e].data)) Finding("a lump put back as it was changed");
    }
    break;  // one lump is enough: each put back costs a copy of the file
  }
  return 0;
}
