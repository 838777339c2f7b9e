// Picture bytes from memory or read on demand from a file.
#include "image/picture_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The most a file is read ahead of what a decoder asks for.
constexpr uint64_t kMostBlock = 1024 * 1024;

// Reads up to length bytes at offset into out: the count read, fewer at the
// end of the file or when a read failed (then error is set).
std::size_t ReadAt(PictureSource& source, uint64_t offset, uint8_t* out, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(source.handle, out + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      source.error = errno;
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  source.bytesRead += done;
  return done;
}

}  // namespace

PictureSource MemorySource(std::span<const uint8_t> bytes) {
  PictureSource source;
  source.memory = bytes;
  source.size = bytes.size();
  return source;
}

PictureSource FileSource(int handle, uint64_t size) {
  PictureSource source;
  source.handle = handle;
  source.size = size;
  return source;
}

namespace {

// Holds the file's bytes up to end and ahead more past it, growing the store
// by at least half when reading ahead so that holding a file block by block
// copies each byte a few times at most.
std::span<const uint8_t> Hold(PictureSource& source, uint64_t end, uint64_t ahead) {
  end = std::min(end, source.size);
  if (source.handle < 0) return source.memory;
  std::vector<uint8_t>& held = source.held;
  if (end > held.size() && source.error == 0) {
    const uint64_t target = std::min(source.size, end + ahead);
    if (target > held.capacity()) {
      const uint64_t grown = ahead == 0 ? target : std::max<uint64_t>(target, held.capacity() * 3 / 2);
      held.reserve(static_cast<std::size_t>(std::min(source.size, grown)));
    }
    const std::size_t start = held.size();
    held.resize(static_cast<std::size_t>(target));
    held.resize(start + ReadAt(source, start, held.data() + start, held.size() - start));
  }
  return std::span<const uint8_t>(held).first(std::min<std::size_t>(held.size(), static_cast<std::size_t>(end)));
}

}  // namespace

std::span<const uint8_t> HoldBytes(PictureSource& source, uint64_t end) { return Hold(source, end, 0); }

std::span<const uint8_t> HoldBytesAhead(PictureSource& source, uint64_t end) {
  return Hold(source, end, std::clamp<uint64_t>(source.held.size(), kFirstHeldBlock, kMostBlock));
}

std::size_t CopyBytes(PictureSource& source, uint64_t offset, uint8_t* out, std::size_t length) {
  if (offset >= source.size) return 0;
  length = static_cast<std::size_t>(std::min<uint64_t>(length, source.size - offset));
  if (source.handle < 0) {
    std::memcpy(out, source.memory.data() + offset, length);
    return length;
  }
  std::size_t done = 0;
  if (offset < source.held.size()) {
    done = std::min<std::size_t>(length, source.held.size() - static_cast<std::size_t>(offset));
    std::memcpy(out, source.held.data() + offset, done);
  }
  if (done < length) done += ReadAt(source, offset + done, out + done, length - done);
  return done;
}
