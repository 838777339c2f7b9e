// Reading a PAK archive from its file, a range at a time.
#include "quake/pak_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "image/read_file.h"

namespace {

// An open archive, closed when it goes.
struct OpenArchive {
  int handle = -1;
  uint64_t size = 0;
  std::string problem;  // not "": it could not be opened, and why
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;
  explicit OpenArchive(const std::string& path) {
    // Opened without waiting: a FIFO named as an archive is refused, not waited on.
    handle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
      problem = std::strerror(errno);
      return;
    }
    struct stat status {};
    if (fstat(handle, &status) != 0) {
      problem = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
      problem = "not a plain file";
    } else {
      size = static_cast<uint64_t>(status.st_size);
    }
  }
  ~OpenArchive() {
    if (handle >= 0) close(handle);
  }
};

// Reads bytes.size() bytes from the offset: "" or the reason.
std::string ReadRange(int handle, uint64_t offset, std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = pread(handle, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::strerror(errno);
    if (got == 0) return "the archive is shorter than its directory says (cut short since it was listed?)";
    done += static_cast<std::size_t>(got);
  }
  return "";
}

}  // namespace

PakListing ReadPakListing(const std::string& path) {
  PakListing listing;
  const OpenArchive archive(path);
  if (!archive.problem.empty()) {
    listing.directory.problem = archive.problem;
    return listing;
  }
  listing.fileSize = archive.size;
  std::vector<uint8_t> header(archive.size < kPakHeaderSize ? archive.size : kPakHeaderSize);
  std::string problem = ReadRange(archive.handle, 0, header);
  listing.bytesRead += header.size();
  const PakHeader read = problem.empty() ? ReadPakHeader(header, archive.size) : PakHeader{};
  if (!problem.empty() || !read.read) {
    listing.directory.problem = problem.empty() ? read.problem : problem;
    return listing;
  }
  // The header has placed the directory inside the file: its size is no more than the file's.
  std::vector<uint8_t> directory(read.directorySize);
  problem = ReadRange(archive.handle, read.directoryOffset, directory);
  listing.bytesRead += directory.size();
  if (!problem.empty()) {
    listing.directory.problem = problem;
    return listing;
  }
  listing.directory = ReadPakDirectory(read, directory, archive.size);
  return listing;
}

std::string ReadPakMember(const std::string& path, const PakMember& member, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (member.size > kMaxImageFileBytes) return "member larger than any file huesmith-convert reads";
  const OpenArchive archive(path);
  if (!archive.problem.empty()) return archive.problem;
  if (uint64_t{member.offset} + member.size > archive.size) {
    return "the archive is shorter than its directory says (cut short since it was listed?)";
  }
  std::string problem;
  try {
    bytes.resize(member.size);
    problem = ReadRange(archive.handle, member.offset, bytes);
  } catch (const std::bad_alloc&) {
    problem = "not enough memory to read the member";
  }
  if (!problem.empty()) bytes.clear();
  return problem;
}
