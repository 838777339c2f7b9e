// Changing an existing WAD2 file.
#include "quake/wad2_update.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "core/ascii_case.h"
#include "core/byte_order.h"
#include "quake/name_field.h"
#include "quake/wad2_reader.h"

namespace {

// Builds a new WAD2 file from an old one and a set of lumps. ReadWad2 checks the old file and
// MatchLumps pairs each lump with the entry of its name, so later steps can index both without
// further checks. UpdateWad2 then takes one of two paths: it overwrites a copy in place when sizes
// and positions allow, or else lays the whole file out afresh. The old file is only read, and a
// refusal returns before any output bytes are written.
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntrySize = 32;
// Offsets and sizes are read back as signed 32-bit numbers, so nothing in the file may lie past
// this.
constexpr uint64_t kLargest = std::numeric_limits<int32_t>::max();

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
std::size_t Aligned(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// For each lump given, the entry it replaces, or -1 to be added; "" or the reason to refuse.
std::string MatchLumps(const WadDirectory& directory, std::span<const WadLump> lumps, std::vector<long>& replaced) {
  for (std::size_t i = 0; i < lumps.size(); ++i) {
    const WadLump& lump = lumps[i];
    const std::string nameProblem = CheckLumpName(lump.name);
    if (!nameProblem.empty()) return nameProblem;
    for (std::size_t j = 0; j < i; ++j) {
      if (SameNameIgnoringCase(lumps[j].name, lump.name)) return "two lumps are named " + ShownName(lump.name);
    }
    long match = -1;
    // Goes through all entries even after a match, to find a second one. Equal names in the WAD
    // that no given lump uses do not matter and pass.
    for (std::size_t e = 0; e < directory.entries.size(); ++e) {
      if (!SameNameIgnoringCase(directory.entries[e].name, lump.name)) continue;
      if (match >= 0) return "the WAD holds two lumps named " + ShownName(lump.name) + ": which to replace is not clear";
      match = static_cast<long>(e);
    }
    // One value is added per lump, so replaced[i] belongs to lumps[i]; the caller must pass the
    // vector in empty.
    replaced.push_back(match);
  }
  return "";
}

// The ranges are half open, so neighbours do not overlap: 8 bytes at 12 and 8 bytes at 20 give 20
// < 20, which is false.
bool Overlap(uint64_t start, uint64_t size, uint64_t otherStart, uint64_t otherSize) {
  return start < otherStart + otherSize && otherStart < start + size;
}

// True when the entry's data may be overwritten where it lies: it touches
// neither the header, nor the directory, nor any other lump.
bool StandsApart(const WadDirectory& directory, std::size_t index, uint64_t directoryAt, uint64_t directorySize) {
  const WadEntry& entry = directory.entries[index];
  // Without data there is no byte to overwrite, so its offset does not matter.
  if (entry.data.empty()) return true;
  if (Overlap(entry.offset, entry.data.size(), 0, kHeaderSize)) return false;
  if (Overlap(entry.offset, entry.data.size(), directoryAt, directorySize)) return false;
  for (std::size_t other = 0; other < directory.entries.size(); ++other) {
    const WadEntry& otherEntry = directory.entries[other];
    if (other != index && Overlap(entry.offset, entry.data.size(), otherEntry.offset, otherEntry.data.size())) return false;
  }
  return true;
}

}  // namespace

BuiltFile UpdateWad2(std::span<const uint8_t> file, std::span<const WadLump> lumps) {
  const WadDirectory directory = ReadWad2(file);
  if (!directory.read) return RefuseFile(directory.problem);
  std::vector<long> replaced;
  const std::string problem = MatchLumps(directory, lumps, replaced);
  if (!problem.empty()) return RefuseFile(problem);
  const uint64_t directoryAt = Little32(file, 8);
  const uint64_t directorySize = kEntrySize * directory.entries.size();

  // Which entry takes which lump's data.
  std::vector<const WadLump*> taking(directory.entries.size(), nullptr);
  // Stays true when no lumps are given, and the result is then a plain copy of the file.
  bool inPlace = true;
  for (std::size_t i = 0; i < lumps.size(); ++i) {
    if (replaced[i] < 0) {
      inPlace = false;
      continue;
    }
    const auto index = static_cast<std::size_t>(replaced[i]);
    // Filled in even once inPlace is false, because both paths below take their data from it.
    taking[index] = &lumps[i];
    inPlace = inPlace && lumps[i].data.size() == directory.entries[index].data.size() &&
              StandsApart(directory, index, directoryAt, directorySize);
  }

  BuiltFile result;
  if (inPlace) {
    result.bytes.assign(file.begin(), file.end());
    for (std::size_t e = 0; e < directory.entries.size(); ++e) {
      if (taking[e] == nullptr) continue;
      std::copy(taking[e]->data.begin(), taking[e]->data.end(), result.bytes.begin() + directory.entries[e].offset);
      result.bytes[directoryAt + kEntrySize * e + 12] = taking[e]->type;
    }
    result.built = true;
    return result;
  }

  // Laid out again: each entry's data (or the lump taking its place), the
  // added lumps, then the directory.
  std::vector<std::span<const uint8_t>> data;
  std::vector<std::array<uint8_t, kEntrySize>> entries;
  for (std::size_t e = 0; e < directory.entries.size(); ++e) {
    std::array<uint8_t, kEntrySize> entry{};
    // Starting from the old entry keeps its name as spelled and the bytes not set here; the offset
    // and sizes are written over at the end.
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(directoryAt + kEntrySize * e), kEntrySize, entry.begin());
    if (taking[e] != nullptr) entry[12] = taking[e]->type;
    data.push_back(taking[e] != nullptr ? std::span<const uint8_t>(taking[e]->data) : directory.entries[e].data);
    entries.push_back(entry);
  }
  for (std::size_t i = 0; i < lumps.size(); ++i) {
    if (replaced[i] >= 0) continue;
    std::array<uint8_t, kEntrySize> entry{};
    entry[12] = lumps[i].type;
    // The name was checked to have at most 15 characters, so it ends by byte 30 and the zeroed
    // byte 31 remains as its closing NUL.
    std::copy(lumps[i].name.begin(), lumps[i].name.end(), entry.begin() + 16);
    data.push_back(lumps[i].data);
    entries.push_back(entry);
  }
  // A dry run of the layout, so that a file too large is refused before memory is taken for it.
  // Lumps of 5 and 8 bytes end at 17 and 28, the directory starts at 28, and the file has 28 + 64
  // = 92 bytes.
  uint64_t end = kHeaderSize;
  for (const auto& lumpData : data) {
    end = Aligned(end) + lumpData.size();
    if (end > kLargest) return RefuseFile("the WAD file would be larger than its 2 GiB limit");
  }
  const uint64_t newDirectoryAt = Aligned(end);
  const uint64_t size = newDirectoryAt + kEntrySize * entries.size();
  if (size > kLargest) return RefuseFile("the WAD file would be larger than its 2 GiB limit");

  // Filling with zeros also provides the padding between lumps, which the loop below skips over.
  result.bytes.assign(size, 0);
  const std::span<uint8_t> bytes(result.bytes);
  std::copy_n(file.begin(), 4, bytes.begin());
  PutLittle32(bytes, 4, static_cast<uint32_t>(entries.size()));
  PutLittle32(bytes, 8, static_cast<uint32_t>(newDirectoryAt));
  std::size_t offset = kHeaderSize;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    // Must step exactly as the sizing loop above does, or the data would run into the directory or
    // past the buffer.
    offset = Aligned(offset);
    std::copy(data[e].begin(), data[e].end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    const std::size_t entryAt = newDirectoryAt + kEntrySize * e;
    std::copy(entries[e].begin(), entries[e].end(), bytes.begin() + static_cast<std::ptrdiff_t>(entryAt));
    PutLittle32(bytes, entryAt, static_cast<uint32_t>(offset));
    PutLittle32(bytes, entryAt + 4, static_cast<uint32_t>(data[e].size()));
    PutLittle32(bytes, entryAt + 8, static_cast<uint32_t>(data[e].size()));
    offset += data[e].size();
  }
  result.built = true;
  return result;
}
