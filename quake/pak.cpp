// The PAK archive's header and directory.
#include "quake/pak.h"

#include <cstring>
#include <utility>

#include "core/ascii_case.h"
#include "core/byte_order.h"
#include "quake/name_field.h"
#include "quake/refused.h"

namespace {

// Reads an archive in two steps, each checked against the file's size: the header gives the
// directory's range, and the directory gives each member's path and range. The steps are separate
// so that a caller can pass just those bytes and the file's size, while ReadPak runs both on a
// file held whole. Selection then works on the paths alone and returns indices into the member
// list.
constexpr std::size_t kNameSize = 56;

// Members whose paths the test takes, in order.
template <typename Test>
std::vector<std::size_t> MembersWhere(const PakDirectory& directory, Test test) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < directory.members.size(); ++i) {
    if (test(directory.members[i].path)) found.push_back(i);
  }
  return found;
}

bool InFolder(std::string_view path, std::string_view folder, bool ignoringCase) {
  // A path no longer than the folder cannot lie inside it. The folder comes with its trailing '/',
  // so "maps/" does not match "mapsold/a".
  if (path.size() <= folder.size()) return false;
  const std::string_view start = path.substr(0, folder.size());
  return (ignoringCase ? SameNameIgnoringCase(start, folder) : start == folder);
}

}  // namespace

PakHeader ReadPakHeader(std::span<const uint8_t> header, uint64_t fileSize) {
  PakHeader result;
  // The bytes at hand and the whole file's size are separate inputs, so both are tested.
  if (header.size() < kPakHeaderSize || fileSize < kPakHeaderSize) {
    result.problem = "PAK header cut short";
    return result;
  }
  if (std::memcmp(header.data(), "PACK", 4) != 0) {
    result.problem = "not a PAK file";
    return result;
  }
  const int32_t offset = LittleSigned32(header, 4);
  const int32_t size = LittleSigned32(header, 8);
  const std::string what = "PAK directory (" + std::to_string(size) + " bytes at " + std::to_string(offset) + ")";
  // The sign is tested before the casts to unsigned, which would turn a negative value into a huge
  // one. The sum below is taken in 64 bits, where two values below 2^31 cannot overflow.
  if (offset < 0 || size < 0) {
    result.problem = what + " has a negative offset or size";
  } else if (size % kPakEntrySize != 0) {
    result.problem = what + " is not a whole number of 64-byte entries";
  } else if (uint64_t(offset) + uint64_t(size) > fileSize) {
    result.problem = what + " passes the end of the file (" + std::to_string(fileSize) + " bytes)";
  } else {
    result.directoryOffset = static_cast<uint32_t>(offset);
    result.directorySize = static_cast<uint32_t>(size);
    result.read = true;
  }
  return result;
}

PakDirectory ReadPakDirectory(const PakHeader& header, std::span<const uint8_t> directory, uint64_t fileSize) {
  if (!header.read) return Refused<PakDirectory>(header.problem);
  // Bytes beyond the directory's size are accepted and ignored; only too few are refused.
  if (directory.size() < header.directorySize) {
    return Refused<PakDirectory>("PAK directory cut short: " + std::to_string(directory.size()) + " of its " +
                   std::to_string(header.directorySize) + " bytes");
  }
  PakDirectory result;
  // Exact, since ReadPakHeader refuses a size that is not a whole number of entries.
  const std::size_t count = header.directorySize / kPakEntrySize;
  result.members.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kPakEntrySize * i;
    PakMember member;
    member.path = NameField(directory, at, kNameSize);
    // The offset and the size follow the 56-byte name, at 56 and 60 within the entry.
    const int32_t offset = LittleSigned32(directory, at + kNameSize);
    const int32_t size = LittleSigned32(directory, at + kNameSize + 4);
    const std::string what = "PAK member " + std::to_string(i) + " (" + ShownName(member.path) + ", " + std::to_string(size) +
                             " bytes at " + std::to_string(offset) + ")";
    // One bad member refuses the whole directory, so a directory that was read holds only members
    // that lie inside the file.
    if (offset < 0 || size < 0) return Refused<PakDirectory>(what + " has a negative offset or size");
    if (uint64_t(offset) + uint64_t(size) > fileSize) {
      return Refused<PakDirectory>(what + " passes the end of the file (" + std::to_string(fileSize) + " bytes)");
    }
    member.offset = static_cast<uint32_t>(offset);
    member.size = static_cast<uint32_t>(size);
    result.members.push_back(std::move(member));
  }
  result.read = true;
  return result;
}

PakDirectory ReadPak(std::span<const uint8_t> file) {
  const PakHeader header = ReadPakHeader(file, file.size());
  if (!header.read) return Refused<PakDirectory>(header.problem);
  // The subspan stays in bounds because the header was checked against this same file size.
  return ReadPakDirectory(header, file.subspan(header.directoryOffset, header.directorySize), file.size());
}

std::vector<std::size_t> SelectPakMembers(const PakDirectory& directory, std::string_view path) {
  if (path.empty() || path == "/") return MembersWhere(directory, [](const std::string&) { return true; });
  // A path is tried as a member before it is tried as a folder, and in its exact case before any
  // case. The first attempt that finds something decides, and every member it matches is returned,
  // duplicates included.
  std::vector<std::size_t> found = MembersWhere(directory, [path](const std::string& member) { return member == path; });
  if (found.empty()) {
    found = MembersWhere(directory, [path](const std::string& member) { return SameNameIgnoringCase(member, path); });
  }
  if (!found.empty()) return found;
  // "maps" and "maps/" both become "maps/", which selects "maps/e1m1.bsp". When nothing matches in
  // either case, the result is empty.
  const std::string folder = path.ends_with('/') ? std::string(path) : std::string(path) + "/";
  found = MembersWhere(directory, [&folder](const std::string& member) { return InFolder(member, folder, false); });
  if (found.empty()) {
    found = MembersWhere(directory, [&folder](const std::string& member) { return InFolder(member, folder, true); });
  }
  return found;
}
