// DOS-style file services on a POSIX host: names resolved ignoring case,
// DOS wildcards, one buffered binary file, and errno mapped to DOS numbers.
#include "pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/ascii_case.h"
#include "core/paths.h"
#include "files/whole_file.h"
#include "pc/dos_error.h"
#include "pc/file_faults.h"

FileFaults TheFileFaults;

namespace {

// The open binary file, -1 when none is open.
int OpenHandle = -1;
// True while the open file is the new file, open for writing.
bool OpenForWriting = false;
// The new file while it is open: a temporary until CloseNewFile names it.
WholeFile NewFile;
// Bytes handed to the caller (reading) or stored (writing) since opening.
uint64_t OpenPosition = 0;
// Read-ahead of the open file: bytes [ReadNext, ReadEnd) are not handed out yet.
std::array<uint8_t, 65536> ReadBuffer;
std::size_t ReadNext = 0;
std::size_t ReadEnd = 0;
// Set once a read found the end of the file, so later reads cost no host call.
bool ReadAtEnd = false;

// Names found by the last FindFirstFile, and the next one FindNextFile returns.
std::vector<std::string> FoundNames;
std::size_t FoundNext = 0;

constexpr uint64_t kLargestLength = 0xFFFFFFFFu;

// Counts one file operation, named as its caller names it. Returns 0, or,
// when the injected fault is due for this operation, the host error it is
// to fail with as if its host call had failed.
int InjectedFault(const char* operation) {
  ++TheFileFaults.FileOperationCount;
  if (TheFileFaults.FileFaultAt == 0 || TheFileFaults.FileOperationCount != TheFileFaults.FileFaultAt) return 0;
  TheFileFaults.FaultedOperation = operation;
  return TheFileFaults.FileFaultErrno;
}

[[noreturn]] void RaiseHostError(int hostErrno, bool missingPath) {
  RaiseDosError(DosErrorNumber(hostErrno, missingPath));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A folder handle closed when it goes out of scope, also when an error is raised.
struct HeldFolder {
  int fd;
  ~HeldFolder() {
    if (fd >= 0) close(fd);
  }
};

// Opens a folder for listing, relative to atFd; -1 with errno on failure.
int OpenFolder(int atFd, const std::string& folder) {
  return openat(atFd, folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens a folder for looking up and removing names in it, which needs no
// permission to list it; -1 with errno on failure.
int OpenFolderPath(int atFd, const std::string& folder) {
  return openat(atFd, folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The entry of folder (relative to atFd) that stands for component: the
// entry of exactly that name if there is one, else the first entry in byte
// order equal to it ignoring case, else "" (also when the folder cannot be
// listed: the host call that follows then reports why).
std::string MatchEntry(int atFd, const std::string& folder, std::string_view component) {
  struct stat info;
  if (fstatat(atFd, JoinPath(folder, component).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return std::string(component);
  }
  const int fd = OpenFolder(atFd, folder);
  if (fd < 0) return "";
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return "";
  }
  std::string best;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (SameNameIgnoringCase(name, component) && (best.empty() || name < best)) best = name;
  }
  closedir(listing);
  return best;
}

struct ResolvedName {
  std::string path;    // the host path to hand to the system call
  bool folderMissing;  // a folder on the way was not found
  bool lastTaken;      // the last component, kept as given, names an entry in another case
};

// Resolves a DOS-style name component by component. With resolveLast false
// the last component is kept as given (for names about to be created).
ResolvedName ResolveName(std::string_view name, bool resolveLast) {
  // The path starts built rather than assigned a literal: GCC 12 at -O3 warns
  // falsely (-Wrestrict) about copying a literal into a string.
  const bool fromRoot = !name.empty() && IsSeparator(name.front());
  ResolvedName result{fromRoot ? std::string(1, '/') : std::string(), false, false};
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (end > start) components.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    const bool last = i + 1 == components.size();
    std::string entry;
    if (component == "." || component == ".." || result.folderMissing) {
      entry = component;
    } else if (last && !resolveLast) {
      entry = component;
      result.lastTaken = !MatchEntry(AT_FDCWD, result.path, component).empty();
    } else {
      entry = MatchEntry(AT_FDCWD, result.path, component);
      if (entry.empty()) {
        entry = component;
        if (!last) result.folderMissing = true;
      }
    }
    result.path = JoinPath(result.path, entry);
  }
  return result;
}

// Splits a search pattern into its folder part and the pattern of names. A
// pattern ending in a separator or ":" searches "*.*" there; a lone drive
// letter ("C:") stands for the current directory.
void SplitPattern(std::string_view pattern, std::string_view& folder, std::string& names) {
  if (!pattern.empty() && pattern.back() == ':') {
    folder = (pattern.size() == 2) ? std::string_view() : pattern;
    names = "*.*";
    return;
  }
  std::size_t cut = pattern.size();
  while (cut > 0 && !IsSeparator(pattern[cut - 1])) --cut;
  folder = pattern.substr(0, cut);
  names = pattern.substr(cut);
  if (names.empty() && !pattern.empty()) names = "*.*";
}

// Shell-style matching ignoring ASCII case: "*" any run, "?" any one character.
bool GlobMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// DOS matching on top of the shell's: an extension of "*" also matches no
// extension at all ("*.*" every name, "X.*" also "X"), and a pattern ending
// in a bare dot matches the name without an extension ("X." matches "X").
bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
  }
  if (pattern.size() >= 2 && pattern.back() == '.' && pattern[pattern.size() - 2] != '.' &&
      name.find('.') == std::string_view::npos) {
    return GlobMatch(pattern.substr(0, pattern.size() - 1), name);
  }
  return false;
}

bool HasWildcards(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

// True when the entry (given by its type as listed, or learnt through
// fstatat when the listing does not tell) counts for the attribute. A link
// counts as what it points to, a dangling one as nothing, except for
// kEveryEntry, where every entry holds its name.
bool Qualifies(int folderFd, const char* name, unsigned char type, int attribute) {
  struct stat info;
  if (attribute == kEveryEntry) return type != DT_UNKNOWN || fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
  const bool folders = (attribute & kPlainFilesAndFolders) != 0;
  if (type == DT_REG) return true;
  if (type == DT_DIR) return folders;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  if (fstatat(folderFd, name, &info, 0) != 0) return false;
  return S_ISREG(info.st_mode) || (folders && S_ISDIR(info.st_mode));
}

// Collects, in the order the host lists them, the entries of the open folder
// that match the pattern and the attribute. Hidden entries (a leading dot,
// "." and ".." among them) are never taken.
std::vector<std::string> ListMatches(int folderFd, const std::string& pattern, int attribute) {
  const int listFd = OpenFolder(folderFd, "");
  if (listFd < 0) RaiseHostError(errno, false);
  DIR* listing = fdopendir(listFd);
  if (listing == nullptr) {
    const int error = errno;
    close(listFd);
    RaiseHostError(error, false);
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.' || !MatchesDosPattern(pattern, name)) continue;
    if (Qualifies(folderFd, entry->d_name, entry->d_type, attribute)) names.emplace_back(name);
  }
  const int error = errno;
  closedir(listing);
  if (error != 0) RaiseHostError(error, false);
  return names;
}

// The names of the open folder that match the pattern of names and the
// attribute. A name without wildcards is looked up by itself first: a big
// folder is listed only when no entry has exactly that name.
std::vector<std::string> NamesMatching(int folderFd, const std::string& names, int attribute) {
  if (!HasWildcards(names) && !names.empty() && names.front() != '.' &&
      Qualifies(folderFd, names.c_str(), DT_UNKNOWN, attribute)) {
    return {names};
  }
  return ListMatches(folderFd, names, attribute);
}

// Opens the folder part of a pattern; -1 when the folder does not exist,
// raising for a folder that exists but cannot be read. An injected fault
// (a host error, or 0) stands in for the open.
int OpenPatternFolder(std::string_view folder, int fault) {
  int error = fault;
  if (fault == 0) {
    const int fd = OpenFolderPath(AT_FDCWD, ResolveName(folder, true).path);
    if (fd >= 0) return fd;
    error = errno;
  }
  if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP) return -1;
  RaiseHostError(error, false);
}

std::string TakeFoundName() {
  if (FoundNext >= FoundNames.size()) return "";
  return FoundNames[FoundNext++];
}

void RequireOpenFile() {
  if (OpenHandle < 0) RaiseHostError(EBADF, false);
}

void ForgetOpenFile() {
  DiscardWholeFile(NewFile);
  OpenHandle = -1;
  OpenForWriting = false;
  OpenPosition = 0;
  ReadNext = ReadEnd = 0;
  ReadAtEnd = false;
}

// A new open replaces a file left open, as only one file is open at a time.
void CloseLeftOpenFile() {
  if (OpenHandle >= 0 && !OpenForWriting) close(OpenHandle);
  ForgetOpenFile();
}

}  // namespace

int DosErrorNumber(int hostErrno, bool missingPath) {
  switch (hostErrno) {
    case ENOENT: return missingPath ? 76 : 53;
    case ENOTDIR:
    case ENAMETOOLONG: return 76;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR: return 75;
    case EROFS:
    case EBUSY:
    case ETXTBSY: return 70;
    case EMFILE:
    case ENFILE: return 67;
    case ENXIO:
    case ENODEV: return 68;
    case EIO: return 57;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return 61;
    case ENOMEM: return 7;
    case EXDEV: return 74;
    case EBADF:
    case EINVAL: return 51;
    default: return 75;
  }
}

std::string FindFirstFile(std::string_view pattern, int attribute) {
  const int fault = InjectedFault("FindFirstFile");
  FoundNames.clear();
  FoundNext = 0;
  std::string_view folder;
  std::string names;
  SplitPattern(pattern, folder, names);
  const HeldFolder held{OpenPatternFolder(folder, fault)};
  if (held.fd < 0) return "";
  FoundNames = NamesMatching(held.fd, names, attribute);
  return TakeFoundName();
}

std::vector<std::string> ListMatchingNames(std::string_view pattern, int attribute) {
  std::string_view folder;
  std::string names;
  SplitPattern(pattern, folder, names);
  const HeldFolder held{OpenFolderPath(AT_FDCWD, ResolveName(folder, true).path)};
  if (held.fd < 0) return {};
  try {
    return NamesMatching(held.fd, names, attribute);
  } catch (const DosError&) {
    return {};
  }
}

std::string FindNextFile() {
  if (const int fault = InjectedFault("FindNextFile")) RaiseHostError(fault, false);
  return TakeFoundName();
}

std::string CurrentDirectory() {
  if (const int fault = InjectedFault("CurrentDirectory")) RaiseHostError(fault, true);
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) RaiseHostError(errno, true);
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

void MakeDirectory(std::string_view name) {
  if (const int fault = InjectedFault("MakeDirectory")) RaiseHostError(fault, true);
  const ResolvedName resolved = ResolveName(name, false);
  // As on a DOS disk, a name that differs from an entry only in case is taken.
  if (resolved.lastTaken) RaiseHostError(EEXIST, true);
  if (mkdir(resolved.path.c_str(), 0777) != 0) RaiseHostError(errno, true);
}

void ChangeDirectory(std::string_view name) {
  if (const int fault = InjectedFault("ChangeDirectory")) RaiseHostError(fault, true);
  if (chdir(ResolveName(name, true).path.c_str()) != 0) RaiseHostError(errno, true);
}

void DeleteFiles(std::string_view pattern) {
  const int fault = InjectedFault("DeleteFiles");
  std::string_view folder;
  std::string names;
  SplitPattern(pattern, folder, names);
  const HeldFolder held{OpenPatternFolder(folder, fault)};
  if (held.fd < 0) RaiseDosError(76);
  const std::vector<std::string> doomed = ListMatches(held.fd, names, kPlainFiles);
  if (doomed.empty()) RaiseDosError(53);
  // A file its owner may not write is read-only, which DOS refuses to
  // delete: one of them among the files stops the deletion before it starts.
  for (const std::string& name : doomed) {
    struct stat info;
    if (fstatat(held.fd, name.c_str(), &info, 0) == 0 && (info.st_mode & S_IWUSR) == 0) RaiseHostError(EACCES, false);
  }
  for (const std::string& name : doomed) {
    if (unlinkat(held.fd, name.c_str(), 0) != 0) RaiseHostError(errno, false);
  }
}

void OpenBinaryForReading(std::string_view name) {
  const int fault = InjectedFault("OpenBinaryForReading");
  CloseLeftOpenFile();
  const ResolvedName resolved = ResolveName(name, true);
  if (fault != 0) RaiseHostError(fault, resolved.folderMissing);
  // Non-blocking for the open itself, so that a FIFO cannot hang the program.
  const int fd = open(resolved.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) RaiseHostError(errno, resolved.folderMissing);
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    RaiseHostError(error, false);
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    RaiseDosError(53);
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    const int error = errno;
    close(fd);
    RaiseHostError(error, false);
  }
  OpenHandle = fd;
}

void CreateNewFile() {
  const int fault = InjectedFault("CreateNewFile");
  CloseLeftOpenFile();
  if (fault != 0) RaiseHostError(fault, true);
  const HeldFolder here{OpenFolder(AT_FDCWD, "")};
  if (here.fd < 0) RaiseHostError(errno, true);
  if (const int error = BeginWholeFile(here.fd, NewFile)) RaiseHostError(error, true);
  OpenHandle = NewFile.handle;
  OpenForWriting = true;
}

std::size_t ReadBytes(uint8_t* buffer, std::size_t count) {
  if (const int fault = InjectedFault("ReadBytes")) RaiseHostError(fault, false);
  RequireOpenFile();
  if (OpenForWriting) RaiseHostError(EBADF, false);
  std::size_t done = 0;
  while (done < count) {
    if (ReadNext == ReadEnd) {
      if (ReadAtEnd) break;
      const ssize_t got = read(OpenHandle, ReadBuffer.data(), ReadBuffer.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        RaiseHostError(errno, false);
      }
      if (got == 0) {
        ReadAtEnd = true;
        break;
      }
      ReadNext = 0;
      ReadEnd = static_cast<std::size_t>(got);
    }
    const std::size_t take = std::min(count - done, ReadEnd - ReadNext);
    std::memcpy(buffer + done, ReadBuffer.data() + ReadNext, take);
    ReadNext += take;
    done += take;
  }
  OpenPosition += done;
  return done;
}

void WriteBytes(std::span<const uint8_t> bytes) {
  if (const int fault = InjectedFault("WriteBytes")) RaiseHostError(fault, false);
  RequireOpenFile();
  if (!OpenForWriting) RaiseHostError(EBADF, false);
  // A write that stores nothing more is a full disk (ENOSPC, error 61).
  if (const int error = WriteWholeFile(NewFile, bytes)) RaiseHostError(error, false);
  OpenPosition += bytes.size();
}

uint32_t FileLength() {
  const int fault = InjectedFault("FileLength");
  RequireOpenFile();
  if (fault != 0) RaiseHostError(fault, false);
  struct stat info;
  if (fstat(OpenHandle, &info) != 0) RaiseHostError(errno, false);
  return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(info.st_size), kLargestLength));
}

uint32_t FilePosition() {
  if (const int fault = InjectedFault("FilePosition")) RaiseHostError(fault, false);
  RequireOpenFile();
  return static_cast<uint32_t>(std::min(OpenPosition, kLargestLength));
}

void CloseFile() {
  const int fault = InjectedFault("CloseFile");
  RequireOpenFile();
  const int fd = OpenForWriting ? -1 : OpenHandle;
  ForgetOpenFile();
  // The handle is gone after close() whatever it reports.
  const int result = fd >= 0 ? close(fd) : 0;
  if (fault != 0) RaiseHostError(fault, false);
  if (result != 0) RaiseHostError(errno, false);
}

bool CloseNewFile(std::string_view name) {
  const int fault = InjectedFault("CloseNewFile");
  RequireOpenFile();
  if (!OpenForWriting) RaiseHostError(EBADF, false);
  const int error = fault != 0 ? fault : LinkWholeFile(NewFile, std::string(name).c_str());
  if (error == EEXIST) return false;
  // A name made whose folder could not be synced stands all the same.
  if (NewFile.linked) ForgetOpenFile();
  if (error != 0) RaiseHostError(error, true);
  ForgetOpenFile();
  return true;
}

std::string HostPathOf(std::string_view name) { return ResolveName(name, true).path; }

DirectoryMark MarkCurrentDirectory() {
  if (const int fault = InjectedFault("MarkCurrentDirectory")) RaiseHostError(fault, true);
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) RaiseHostError(errno, true);
  return DirectoryMark{fd};
}

void ReturnToDirectory(DirectoryMark mark) {
  // The mark is given up whatever happens.
  if (const int fault = InjectedFault("ReturnToDirectory")) {
    close(mark.handle);
    RaiseHostError(fault, true);
  }
  const int result = fchdir(mark.handle);
  const int error = errno;
  close(mark.handle);
  if (result != 0) RaiseHostError(error, true);
}

bool IsFolderDirectlyInside(DirectoryMark parent, std::string_view name) {
  if (const int fault = InjectedFault("IsFolderDirectlyInside")) RaiseHostError(fault, true);
  // A name with folders ("A\B") is followed folder by folder, each one a real
  // folder (never a link); ".", ".." and empty components never qualify.
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view component = name.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    components.push_back(component);
    if (end == name.size()) break;
    start = end + 1;
  }
  int at = parent.handle;
  HeldFolder onTheWay{-1};
  struct stat inside;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string entry = MatchEntry(at, "", components[i]);
    if (entry.empty() || fstatat(at, entry.c_str(), &inside, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(inside.st_mode)) {
      return false;
    }
    if (i + 1 < components.size()) {
      const int next = openat(at, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0) return false;
      if (onTheWay.fd >= 0) close(onTheWay.fd);
      onTheWay.fd = at = next;
    }
  }
  struct stat here;
  if (stat(".", &here) != 0) RaiseHostError(errno, true);
  return inside.st_dev == here.st_dev && inside.st_ino == here.st_ino;
}
