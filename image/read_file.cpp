// Picture files opened for the decoders, and files read whole for what
// takes its bytes at once.
#include "image/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

std::string OpenPictureFile(const std::string& path, PictureFile& file) {
  ClosePictureFile(file);
  // Opened without waiting: a FIFO or a device named as a picture must be
  // refused below, not wait for a writer for ever.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat status {};
  std::string problem;
  if (fstat(fd, &status) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = "not a plain file";
  }
  if (!problem.empty()) {
    close(fd);
    return problem;
  }
  file.handle = fd;
  // A file cut short meanwhile is taken as it stands then: its reading ends early.
  file.source = FileSource(fd, static_cast<uint64_t>(status.st_size));
  return "";
}

void ClosePictureFile(PictureFile& file) {
  if (file.handle >= 0) close(file.handle);
  file = PictureFile{};
}

std::string ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // Opened without waiting: a FIFO or a device named as a picture must be
  // refused below, not wait for a writer for ever.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    return std::strerror(error);
  }
  std::string problem;
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = "not a plain file";
  } else if (static_cast<uint64_t>(status.st_size) > kMaxImageFileBytes) {
    problem = "file larger than any picture huesmith-convert reads";
  } else {
    try {
      bytes.resize(static_cast<std::size_t>(status.st_size));
      const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
      if (std::ferror(file) != 0) problem = std::strerror(errno);
      bytes.resize(got);  // a file cut short meanwhile is taken as it now stands
    } catch (const std::bad_alloc&) {
      problem = "not enough memory to read the file";
    }
  }
  std::fclose(file);
  if (!problem.empty()) bytes.clear();
  return problem;
}
