// Reads a picture file whole, for the decoders, which take bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"

// Largest file ReadWholeFile takes: the largest uncompressed picture a
// decoder accepts (4 bytes a pixel) and 16 MiB for its headers.
constexpr uint64_t kMaxImageFileBytes = uint64_t{kMaxImageSide} * kMaxImageSide * 4 + (16u << 20);

// Reads the plain file at path into bytes: "" or the reason it could not
// (the system's message, or a file over kMaxImageFileBytes); bytes is empty then.
std::string ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
