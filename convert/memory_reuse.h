// The converter's memory between pictures.
#pragma once
#include <cstdint>

// Memory a picture frees is kept by the process for the next picture rather
// than handed back to the system and asked for again (each page of it zeroed
// and mapped anew: about a millisecond a 256x256 picture), for buffers of up
// to 32 MB. Call once, before the first picture. The threads share four
// heaps, each keeping about what the pictures it served at once needed of
// those, until HandBackKeptMemoryAbove finds the process holding too much.
void KeepFreedMemoryForReuse();

// Fits what the heaps keep to a memory budget: each hands back what it
// freed beyond a sixteenth of it (4 MB at least, 256 MB at most) at once.
void KeepNoMoreThanFits(uint64_t budget);

// Hands the memory kept for reuse back to the system when the process's
// resident memory is above most bytes, so that what the threads keep never
// adds up past the batch's memory budget.
void HandBackKeptMemoryAbove(uint64_t most);
