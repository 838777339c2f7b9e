// The converter's files through the whole-file writer, unsynced, and the
// sync of them all at the end. Replacing goes through the whole-file
// writer's replacement, so that the old file stays whole until the new one
// takes its place and a signal between the two steps leaves nothing.
#include "convert/write_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string StartOutputFile(int folderFd, std::span<const uint8_t> bytes, WholeFile& file) {
  int error = BeginWholeFile(folderFd, file);
  // One sync of the whole batch at its end costs a journal commit, where a
  // sync of every file costs one each.
  file.durable = false;
  if (error == 0) error = WriteWholeFile(file, bytes);
#if defined(SYNC_FILE_RANGE_WRITE)
  // The disk's work begins now, so that the sync at the end finds most of it done.
  if (error == 0) sync_file_range(file.handle, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  if (error == 0) return "";
  DiscardWholeFile(file);
  return std::strerror(error);
}

OutputResult NameOutputFile(WholeFile& file, const std::string& name, OutputMode mode) {
  int error = LinkWholeFile(file, name.c_str());
  // A made link whose folder sync failed still stands whole under its name.
  if (file.linked) error = 0;
  if (error == EEXIST && mode == OutputMode::NewName) return {OutputOutcome::NameExists, ""};
  if (error == EEXIST) error = ReplaceWholeFile(file, name.c_str());
  DiscardWholeFile(file);
  if (error != 0) return {OutputOutcome::Failed, std::strerror(error)};
  return {OutputOutcome::Written, ""};
}

OutputResult WriteOutputFile(int folderFd, const std::string& name, std::span<const uint8_t> bytes, OutputMode mode) {
  // A taken name is known before anything is written.
  if (mode == OutputMode::NewName && faccessat(folderFd, name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
    return {OutputOutcome::NameExists, ""};
  }
  WholeFile file;
  const std::string problem = StartOutputFile(folderFd, bytes, file);
  if (!problem.empty()) return {OutputOutcome::Failed, problem};
  OutputResult result = NameOutputFile(file, name, mode);
  DiscardWholeFile(file);
  return result;
}

std::string SyncOutputs(int folderFd, std::span<const std::string> names) {
  int error = 0;
  // A umask may leave the owner unable to open its own file for reading:
  // such a file is synced with its whole file system instead.
  bool wholeFileSystem = false;
  for (const std::string& name : names) {
    const int fd = openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == EACCES) {
      wholeFileSystem = true;
      continue;
    }
    if (fd < 0 || fdatasync(fd) != 0) error = error != 0 ? error : errno;
    if (fd >= 0) close(fd);
  }
  if (wholeFileSystem && syncfs(folderFd) != 0 && error == 0) error = errno;
  if (fsync(folderFd) != 0 && error == 0) error = errno;
  return error == 0 ? "" : std::strerror(error);
}
