// The WAD2 writer.
#include "quake/wad2.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "core/ascii_case.h"
#include "core/byte_order.h"
#include "quake/name_field.h"
#include "quake/texture_name.h"

namespace {

// Lays out a WAD2 file as header, lump data, then directory, in two passes over the lumps. The
// first pass checks names and adds up sizes, so nothing is allocated for a refused file; the
// second writes into a zeroed buffer of exactly that size. Both must step through offsets alike,
// or data would run into the directory.
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kNameField = 16;

// Rounds up to a multiple of 4: 17 becomes 20, while 12 stays 12.
std::size_t Aligned(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

}  // namespace

// Returns "" for a usable name, else the reason.
std::string CheckLumpName(const std::string& name) {
  if (name.empty()) return "a lump has no name";
  if (name.find('\0') != std::string::npos) return "a lump name holds a NUL character";
  if (name.size() > kMaxTextureName) {
    return "lump name " + ShownName(name) + " is longer than " + std::to_string(kMaxTextureName) + " characters";
  }
  return "";
}

WadFile BuildWad2(std::span<const WadLump> lumps) {
  std::set<std::string> names;
  // Sizes are added in 64 bits: each lump holds less than 2^63 bytes, and the
  // sum is compared with the largest offset after every step.
  constexpr uint64_t kLargest = std::numeric_limits<int32_t>::max();
  uint64_t end = kHeaderSize;
  for (const WadLump& lump : lumps) {
    const std::string nameProblem = CheckLumpName(lump.name);
    if (!nameProblem.empty()) return RefuseFile(nameProblem);
    // The set holds lower-case copies, so "Wall" and "wall" count as duplicates, while the file
    // keeps each name's own case.
    if (!names.insert(LowerCase(lump.name)).second) return RefuseFile("two lumps are named " + ShownName(lump.name));
    end = Aligned(end) + lump.data.size();
    if (lump.data.size() > kLargest || end > kLargest) return RefuseFile("the WAD file would be larger than its 2 GiB limit");
  }
  // Lumps of 5 and 8 bytes lie at 12 and 20 and end at 28; the directory starts there, and its two
  // entries make the file 92 bytes.
  const uint64_t directory = Aligned(end);
  const uint64_t size = directory + kEntrySize * lumps.size();
  if (size > kLargest) return RefuseFile("the WAD file would be larger than its 2 GiB limit");

  WadFile file;
  file.built = true;
  file.bytes.assign(size, 0);
  std::memcpy(file.bytes.data(), "WAD2", 4);
  PutLittle32(file.bytes, 4, static_cast<uint32_t>(lumps.size()));
  PutLittle32(file.bytes, 8, static_cast<uint32_t>(directory));
  std::size_t offset = kHeaderSize;
  for (std::size_t i = 0; i < lumps.size(); ++i) {
    const WadLump& lump = lumps[i];
    offset = Aligned(offset);
    if (!lump.data.empty()) std::memcpy(file.bytes.data() + offset, lump.data.data(), lump.data.size());
    const std::size_t entry = directory + kEntrySize * i;
    PutLittle32(file.bytes, entry, static_cast<uint32_t>(offset));
    PutLittle32(file.bytes, entry + 4, static_cast<uint32_t>(lump.data.size()));
    // The size is written twice, as stored and as unpacked, since the data goes in uncompressed.
    PutLittle32(file.bytes, entry + 8, static_cast<uint32_t>(lump.data.size()));
    file.bytes[entry + 12] = lump.type;  // compression and padding stay 0
    // At most 15 bytes are copied, so the field's last byte stays the zero that ends the name.
    std::memcpy(file.bytes.data() + entry + 16, lump.name.data(), std::min(lump.name.size(), kNameField - 1));
    offset += lump.data.size();
  }
  return file;
}

std::vector<uint8_t> PaletteLump(const Palette& colours) {
  std::vector<uint8_t> bytes(768);
  for (std::size_t g = 0; g < colours.size(); ++g) {
    // Colours are held blue first, so the named indices put red first here; the cast keeps only
    // the low 8 bits, so components must be 0 to 255.
    bytes[3 * g] = static_cast<uint8_t>(colours[g][kRed]);
    bytes[3 * g + 1] = static_cast<uint8_t>(colours[g][kGreen]);
    bytes[3 * g + 2] = static_cast<uint8_t>(colours[g][kBlue]);
  }
  return bytes;
}
