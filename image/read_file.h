// Picture files opened for the decoders, which read them only as far as
// they need (image/picture_source.h); and files read whole, for the readers
// that take all of a file's bytes at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/picture_source.h"

// An open picture file and the source its decoder reads it through.
struct PictureFile {
  int handle = -1;
  PictureSource source;
};

// Opens the plain file at path for reading only, and reads nothing yet: ""
// or the reason it cannot be read (the system's message, or "not a plain
// file" for a folder, a FIFO or a device, which are never waited on).
std::string OpenPictureFile(const std::string& path, PictureFile& file);
// Closes the file; its held bytes go with it.
void ClosePictureFile(PictureFile& file);

// Largest file ReadWholeFile takes: the largest uncompressed picture a
// decoder accepts (4 bytes a pixel) and 16 MiB for its headers.
constexpr uint64_t kMaxImageFileBytes = uint64_t{kMaxImageSide} * kMaxImageSide * 4 + (16u << 20);

// Reads the plain file at path into bytes: "" or the reason it could not
// (the system's message, or a file over kMaxImageFileBytes); bytes is empty then.
std::string ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
