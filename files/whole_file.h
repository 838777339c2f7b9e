// Files written whole or not at all. The bytes go to a temporary in the
// destination folder, and only a complete file is linked in under its name;
// a name that is taken is never overwritten. Pure POSIX: every failure is
// returned as the host's errno, nothing is raised or printed.
//
// The temporary is unnamed (O_TMPFILE) where the file system has unnamed
// files: nothing of it can be left, whatever ends the process, SIGKILL
// included. Elsewhere it is a hidden name, ".huesmith-XXXXXXXX.tmp", in the
// folder; that one is removed on every path the process survives, at exit(),
// and by SIGTERM, SIGINT and SIGHUP when they end the process. Replacing a
// file gives even an unnamed temporary such a hidden name for the moment
// between its link and its rename, listed for the clean-up the same way.
// Only SIGKILL or a crash of the machine can leave a hidden name, always a
// whole file under its hidden name, never anything under a real name.
//
// Durability: before its first link the file's data is synced (fdatasync),
// and after the link the folder (fsync), so a file that has been linked
// survives a crash of the machine, and a crash before the link leaves no
// name at all. That costs about a millisecond a file on a plain disk; a
// caller writing many files at once may turn it off for a file (durable =
// false after Begin) and make them safe together itself (syncfs, say).
//
// One WholeFile is used by one thread at a time; different ones may be
// written in different threads at once.
#pragma once
#include <cstdint>
#include <span>

// A file being written. Only the functions below change it.
struct WholeFile {
  int folder = -1;       // its own handle on the destination folder; -1 when done
  int handle = -1;       // the temporary, open for writing; -1 when done
  int hiddenSlot = -1;   // the hidden temporary's place in the clean-up list; -1 when unnamed
  bool durable = true;   // sync the data before the link and the folder after it
  bool synced = false;   // the data has been synced to the disk
  bool linked = false;   // the file stands under its name
};

// Makes the temporary in folder (a handle opened with O_RDONLY | O_DIRECTORY:
// an O_PATH one cannot be synced; the caller may close it afterwards). Returns 0, or the errno of the failure (EACCES,
// EROFS, ENOSPC, ENOENT for a folder removed meanwhile, ...); then file
// holds nothing.
int BeginWholeFile(int folder, WholeFile& file);
// The same with the hidden name even where unnamed files exist, so that
// that route can be tried on any file system.
int BeginHiddenWholeFile(int folder, WholeFile& file);

// Appends every byte to the temporary. Returns 0 or the errno of the failure;
// a write that stores nothing more is ENOSPC, a file-size limit EFBIG (when
// SIGXFSZ is ignored). After a failure the file can only be discarded.
int WriteWholeFile(WholeFile& file, std::span<const uint8_t> bytes);

// Links the temporary into the folder under name (one name, no folders).
// Returns 0 when the file stands under that name (synced to the disk when
// durable); the WholeFile is then done. EEXIST when any entry holds the name already (a
// file, a folder, a link, even a dangling one, a FIFO): nothing changed, the
// temporary stays, and another name can be tried. Any other errno: not
// linked and the temporary stays, except when only the folder's sync after
// a made link failed: then linked is true and the file stands under name.
int LinkWholeFile(WholeFile& file, const char* name);

// Replaces the entry under name (a file, a link, a FIFO: not a folder) with
// the complete file in one step, or makes the name when it is free: whoever
// looks finds the old entry whole or the new file whole. Returns 0 when the
// file stands under name (the WholeFile is then done, as after a link), or
// the errno of the failure: the old entry as it was, the temporary kept.
// Two steps: the file takes a hidden name listed for the clean-up, and that
// name is renamed over name; ReplaceWholeFile does both.
int ReplaceWholeFile(WholeFile& file, const char* name);
int StageWholeFileReplacement(WholeFile& file);
int CompleteWholeFileReplacement(WholeFile& file, const char* name);

// Gives up a file that has not been linked: the temporary is closed and
// removed. Does nothing to a file that is done or was never begun.
void DiscardWholeFile(WholeFile& file);
