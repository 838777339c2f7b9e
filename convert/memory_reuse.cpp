// With the GNU C library: blocks of up to 4 MB come from the heap rather
// than from mappings of their own, and the heap is not trimmed, so that the
// buffers of one picture serve the next; when the process holds more than it
// may, the heap is trimmed at once. Elsewhere the allocator's own policy stays.
#include "convert/memory_reuse.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>  // defines __GLIBC__ with that library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The process's resident memory in bytes, or 0 when it cannot be told.
uint64_t ResidentBytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  const bool read = std::fscanf(file, "%llu %llu", &size, &resident) == 2;
  std::fclose(file);
  return read ? resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // A 1024 x 1024 picture's colours (4 MB) are the first to be mapped on their own.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

void HandBackKeptMemoryAbove(uint64_t most) {
#if defined(__GLIBC__)
  if (ResidentBytes() > most) malloc_trim(0);
#else
  (void)most;
#endif
}
