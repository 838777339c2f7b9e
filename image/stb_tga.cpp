// stb_image compiled for TGA from memory only, with the converter's size
// limit: no other format's code is in the program.
#include "image/image.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS kMaxImageSide
#include <stb/stb_image.h>
