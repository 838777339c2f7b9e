// What the decoder tests share: a scratch folder, files, ImageMagick runs,
// and pixel comparisons that name the first difference.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"

// A fresh empty folder, removed with everything in it at the end.
struct TempFolder {
  std::string path;
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Join(const std::string& name) const { return path + "/" + name; }
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// Decodes the file as the converter does, reading it only as far as it needs.
DecodeResult DecodeFile(const std::string& path);

// Runs ImageMagick's convert with the words (paths without blanks); its exit status.
int RunMagick(const std::string& words);

// ImageMagick's own decoding of the file (its first picture) as 8-bit RGBA,
// its origin applied, through a scratch file.
std::vector<uint8_t> MagickRgba(const std::string& path, const std::string& scratch);

// Expects image.rgba to equal expected (4 bytes a pixel), naming the first
// pixel that differs and how many do.
void ExpectSamePixels(const Image& image, const std::vector<uint8_t>& expected, const std::string& what);

// Expects an indexed picture's indices to lie in its palette and its pixels
// to be the palette's colours, and a truecolour one to have neither.
void ExpectIndicesConsistent(const Image& image);

// True when the refusal is the reason, each "..." in it standing for some text.
bool MatchesReason(const std::string& refusal, const std::string& reason);
