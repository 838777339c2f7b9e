// With the GNU C library: blocks of up to 32 MB come from the heaps rather
// than from mappings of their own, the heaps are not trimmed and the threads
// share four of them, so that the buffers of one picture serve the next;
// when the process holds more than it may, the heaps are trimmed at once.
// Elsewhere the allocator's own policy stays.
#include "convert/memory_reuse.h"

#include <unistd.h>

#include <algorithm>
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

// Heaps the threads share.
constexpr int kHeaps = 4;

}  // namespace

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the most it takes
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Each heap keeps what it freed for whichever thread uses it next: with a
  // heap per thread, what they keep adds up thread by thread (a heap's top
  // is not trimmed), so the threads share a few heaps (no slower: bench/README.md).
  mallopt(M_ARENA_MAX, kHeaps);
#endif
}

void KeepNoMoreThanFits(uint64_t budget) {
#if defined(__GLIBC__)
  const uint64_t kept = std::clamp<uint64_t>(budget / 16, uint64_t{4} << 20, uint64_t{256} << 20);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept));
#else
  (void)budget;
#endif
}

void HandBackKeptMemoryAbove(uint64_t most) {
#if defined(__GLIBC__)
  if (ResidentBytes() > most) malloc_trim(0);
#else
  (void)most;
#endif
}
