// What the fuzz targets check of every result: a finding ends the run with
// its name; a decoded picture keeps every promise of the picture record; a
// listed game picture lies inside the file it came from.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"
#include "quake/game_picture.h"

[[noreturn]] void Finding(const char* what);

// A decoding ends as a picture that keeps the record's promises or as a
// refusal of one line.
void CheckDecoding(const DecodeResult& result);

// A refusal or reason is one line, and not empty.
void CheckReason(const std::string& reason);

// Every picture listed with pixels has width x height of them (and each
// smaller mip level its share), viewing bytes of the file; one without has
// its reason and no pixels.
void CheckListing(std::span<const GamePicture> pictures, std::span<const uint8_t> file);

// The bytes a view holds, as a vector.
std::vector<uint8_t> Copy(std::span<const uint8_t> view);
