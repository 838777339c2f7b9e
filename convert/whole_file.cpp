// Files written whole: O_TMPFILE makes a file without a name in the target
// folder, and linkat gives it one once complete. Where the file system has no
// unnamed files, a hidden temporary name stands in, removed on any failure.
#include "convert/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

WholeFileResult Fail(int error) { return {WholeFileOutcome::Failed, std::strerror(error)}; }

// Writes every byte, going on after short writes and interruptions: 0 or an errno.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

// A hidden name for a temporary beside name, unlikely to be taken.
std::string TemporaryName(const std::string& name) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
  return "." + name + suffix + ".part";
}

// Gives the unnamed file fd the name; 0 or an errno (EEXIST when taken).
// The /proc form works without privileges; AT_EMPTY_PATH is the way where
// /proc is not mounted.
int LinkUnnamed(int fd, int folderFd, const std::string& name) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, path, folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
  if (error != ENOENT) return error;
  return linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Links the unnamed file under a hidden name and moves it over name.
int ReplaceWithUnnamed(int fd, int folderFd, const std::string& name) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string temporary = TemporaryName(name);
    const int error = LinkUnnamed(fd, folderFd, temporary);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    if (renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) == 0) return 0;
    const int renameError = errno;
    unlinkat(folderFd, temporary.c_str(), 0);
    return renameError;
  }
  return EEXIST;
}

// The same with a named temporary, where unnamed files are not to be had.
WholeFileResult WriteThroughTemporary(int folderFd, const std::string& name, std::span<const uint8_t> bytes,
                                      WholeFileMode mode) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temporary = TemporaryName(name);
    fd = openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Fail(errno);
  }
  if (fd < 0) return Fail(EEXIST);
  int error = WriteAll(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    if (mode == WholeFileMode::Replace) {
      error = renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) == 0 ? 0 : errno;
    } else {
      // A link refuses a name that exists, where a rename would replace it.
      error = linkat(folderFd, temporary.c_str(), folderFd, name.c_str(), 0) == 0 ? 0 : errno;
    }
  }
  if (error != 0 || mode == WholeFileMode::NewName) unlinkat(folderFd, temporary.c_str(), 0);
  if (error == EEXIST && mode == WholeFileMode::NewName) return {WholeFileOutcome::NameExists, ""};
  if (error != 0) return Fail(error);
  return {WholeFileOutcome::Written, ""};
}

}  // namespace

WholeFileResult WriteWholeFile(int folderFd, const std::string& name, std::span<const uint8_t> bytes,
                               WholeFileMode mode) {
  if (mode == WholeFileMode::NewName && faccessat(folderFd, name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
    return {WholeFileOutcome::NameExists, ""};
  }
  const int fd = openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      return WriteThroughTemporary(folderFd, name, bytes, mode);
    }
    return Fail(errno);
  }
  int error = WriteAll(fd, bytes);
  if (error == 0) {
    error = mode == WholeFileMode::Replace ? ReplaceWithUnnamed(fd, folderFd, name) : LinkUnnamed(fd, folderFd, name);
  }
  close(fd);
  if (error == EEXIST && mode == WholeFileMode::NewName) return {WholeFileOutcome::NameExists, ""};
  if (error != 0) return Fail(error);
  return {WholeFileOutcome::Written, ""};
}
