// Where a decoder's bytes come from: a picture whose bytes are all in
// memory, or a file read only as far as its decoder asks, so that what lies
// past the picture's data is never read. Decoders either hold the file's
// first bytes (HoldBytes, for formats read at offsets) or stream them
// without holding (CopyBytes, for formats read in order).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The first block a file is read and held in: what telling its format costs.
constexpr uint64_t kFirstHeldBlock = 4 * 1024;

struct PictureSource {
  std::span<const uint8_t> memory;  // a picture in memory: all of its bytes
  int handle = -1;                  // a file: read through this handle (not owned); -1 for memory
  uint64_t size = 0;                // the bytes there are in all
  std::vector<uint8_t> held;        // a file: its first bytes, as far as they were asked for
  uint64_t bytesRead = 0;           // a file: bytes read from it so far, held or streamed
  int error = 0;                    // a file: the errno of a read that failed, else 0
};

// A source of bytes in memory, which must outlive it.
PictureSource MemorySource(std::span<const uint8_t> bytes);
// A source that reads the open file of that size (its handle must outlive it).
PictureSource FileSource(int handle, uint64_t size);

// The source's first bytes, up to end or its size, whichever is less, held
// until the source goes; more may come back (all of a source in memory, or
// what a file holds already). A file is read on from where its held bytes
// end, exactly to end. Fewer come back only when reading failed (error
// holds why).
std::span<const uint8_t> HoldBytes(PictureSource& source, uint64_t end);
// The same, reading a file a block past end (as much as it holds already,
// 4 KiB at least, 1 MiB at most), for a decoder that asks for a few bytes
// at a time and does not know where its data ends.
std::span<const uint8_t> HoldBytesAhead(PictureSource& source, uint64_t end);

// Copies up to length bytes from offset into out, from the held bytes or
// straight from the file without holding them. Returns the number copied:
// fewer only at the end or when reading failed (error holds why).
std::size_t CopyBytes(PictureSource& source, uint64_t offset, uint8_t* out, std::size_t length);
