// With the GNU C library: blocks of up to 32 MB come from the heap rather
// than from mappings of their own, and the heap is not trimmed, so that the
// buffers of one picture serve the next. Elsewhere the allocator's own
// policy stays.
#include "convert/memory_reuse.h"

#include <cstdlib>  // defines __GLIBC__ with that library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the most it takes
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}
