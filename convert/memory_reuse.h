// The converter's memory between pictures.
#pragma once
#include <cstdint>

// Memory a picture frees is kept by the process for the next picture rather
// than handed back to the system and asked for again (each page of it zeroed
// and mapped anew: about a millisecond a 256x256 picture), for the buffers
// of pictures of up to about a million pixels; bigger buffers are handed
// back when freed. Call once, before the first picture. Each thread keeps
// about what its largest picture needed of those.
void KeepFreedMemoryForReuse();

// Hands the memory kept for reuse back to the system when the process's
// resident memory is above most bytes, so that what the threads keep never
// adds up past the batch's memory budget.
void HandBackKeptMemoryAbove(uint64_t most);
