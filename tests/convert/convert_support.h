// What the converter's tests share: runs of huesmith-convert, pictures made
// in memory, and the saved files read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"
#include "tests/test_support.h"

// Runs huesmith-convert in folder with the words, standard input empty.
RunResult RunConvert(const std::string& folder, const std::vector<std::string>& words, RunOptions options = {});

// A truecolour picture of smooth ramps, noise and hard edges: many distinct colours.
Image MakePhotoLike(uint32_t width, uint32_t height, uint32_t seed);
// An 8-bit picture whose palette holds every component value 0..255 in each
// component (the brightness shift's odd cases among them), all entries used.
std::vector<uint8_t> MakeEightBitBmp(uint32_t width, uint32_t height, uint32_t seed);

// The game colours of a BMP the converter or the editor saved, rows from the
// top; empty when the file is not an 8-bit BMP with the game palette.
std::vector<uint8_t> SavedGameColours(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height);

// The names in a folder (hidden ones too), sorted.
std::vector<std::string> FolderNames(const std::string& folder);
