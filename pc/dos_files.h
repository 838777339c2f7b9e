// DOS-style file services on the host file system. Names are resolved
// component by component ignoring ASCII case, "\" counts as a separator, and
// wildcards match the DOS way. One binary file is open at a time. Every
// failure raises the DOS error number of its condition (DosError).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Search attributes: plain files only, or plain files and folders, or every
// entry that holds a name (folders, links, dangling ones too, FIFOs, devices).
constexpr int kPlainFiles = 0;
constexpr int kPlainFilesAndFolders = 16;
constexpr int kEveryEntry = 0x3F;

// First entry matching the pattern (a folder part is resolved like any name,
// only the last component holds wildcards), or "" when none. Hidden entries
// (a leading dot), "." and ".." are never found; a pattern ending in ":" or a
// separator searches "*.*" there (a lone drive letter, "C:", is the current
// directory). Attribute 0 finds regular files (a link counts as what it points
// to), 16 regular files and folders, kEveryEntry any entry. The names come in
// the host's listing order, collected when the search starts. A name without
// wildcards that is there in exactly that case is found without listing the
// folder (and alone); otherwise the listing finds it in any case.
std::string FindFirstFile(std::string_view pattern, int attribute);
// The next entry of the last search, or "".
std::string FindNextFile();
// Every name FindFirstFile and FindNextFile would find for the pattern, in
// the same order, without counting as a file operation and without
// raising: a folder that cannot be read has none. The last search stays.
std::vector<std::string> ListMatchingNames(std::string_view pattern, int attribute);
// The host's current directory as it stands ("/" at the root).
std::string CurrentDirectory();
// Creates a folder, relative to the current directory, under the name as given.
// A name taken by any entry, in any case, is refused (error 75).
void MakeDirectory(std::string_view name);
// Enters a folder relative to the current directory; ".." is the parent.
void ChangeDirectory(std::string_view name);
// Deletes every plain file matching the pattern directly in the folder of the
// pattern (sub-folders and hidden files stay); no match is error 53, a
// missing folder error 76. A read-only file among them (its owner may not
// write it) is error 75, and then nothing is deleted.
void DeleteFiles(std::string_view pattern);

// Opens an existing plain file for reading only, position 0. Never creates a
// file; anything but a regular file (a folder, FIFO or device) is error 53.
// A file still open is closed first.
void OpenBinaryForReading(std::string_view name);
// Creates a new file in the current directory and opens it for writing. It
// has no name until CloseNewFile gives it one: until then nothing of it can
// be seen or left behind. A file still open is closed first.
void CreateNewFile();
// Reads up to count bytes into buffer; fewer, possibly none, at the end of the file.
std::size_t ReadBytes(uint8_t* buffer, std::size_t count);
// Writes all bytes at the position; a short write (a full disk) is error 61.
void WriteBytes(std::span<const uint8_t> bytes);
// Length of the open file in bytes, at most 0xFFFFFFFF.
uint32_t FileLength();
// Offset of the next byte from the start of the open file.
uint32_t FilePosition();
// Closes the open file; a new file that CloseNewFile did not name is removed.
// The operations on the open file raise error 51 when no file is open (or,
// for reading and writing, it is open the other way).
void CloseFile();
// Closes the new file under the name (no folder part) in the folder it was
// made in, once its bytes and then its name are safe on the disk. Returns
// false when an entry holds exactly that name already (any kind of entry):
// nothing is overwritten, and the file stays open for another name. Names
// taken in another case are the caller's to pass over.
bool CloseNewFile(std::string_view name);
// The host path a DOS-style name stands for, resolved as
// OpenBinaryForReading resolves it (ignoring case, "\\" as a separator).
// Raises nothing; a name that finds nothing comes back as given.
std::string HostPathOf(std::string_view name);

// The DOS error number for a failed host call's errno. missingPath tells a
// missing folder on the way (76) from a missing last component (53).
int DosErrorNumber(int hostErrno, bool missingPath);

// A remembered directory to come back to by the directory itself, not by "..".
struct DirectoryMark {
  int handle;
};
// Remembers the current directory.
DirectoryMark MarkCurrentDirectory();
// Makes the remembered directory current again and forgets the mark.
void ReturnToDirectory(DirectoryMark mark);
// True when the current directory is the real folder (not a link) held under
// the given name directly inside the marked directory, ignoring case. A name
// with folders ("A\B") counts when every folder on the way is real as well.
bool IsFolderDirectlyInside(DirectoryMark parent, std::string_view name);
