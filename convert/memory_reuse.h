// The converter's memory between pictures.
#pragma once

// Memory a picture frees is kept by the process for the next picture rather
// than handed back to the system and asked for again (each page of it zeroed
// and mapped anew: about a millisecond a 256x256 picture). Call once, before
// the first picture. Each thread keeps about what its largest picture
// needed, so a batch of pictures of one size peaks where it did.
void KeepFreedMemoryForReuse();
