// JPEG decoder for the converter, through libjpeg-turbo.
#pragma once
#include <cstdint>
#include <span>

#include "image/image.h"
#include "image/picture_source.h"

// True when the bytes begin with a JPEG start-of-image marker (FF D8 FF).
bool LooksLikeJpeg(std::span<const uint8_t> bytes);

// Decodes a whole JPEG file (baseline, extended, progressive or arithmetic
// coded; grey, YCbCr, RGB, CMYK or YCCK) to opaque red, green, blue with
// libjpeg's accurate integer transform and smooth upsampling. CMYK is taken
// as Adobe's inverted inks where the file carries Adobe's marker, as plain
// inks where not, and each channel is its light times the black's. Data
// libjpeg finds corrupt or cut short (even where it could go on), more than
// 500 progressive scans or more than 1 GiB of decoder memory are refused.
// The file is read as far as the last row needs, nothing after it.
DecodeResult DecodeJpeg(PictureSource& source);
// Reads the markers up to the frame's only: the size, and what decoding costs.
PictureHeader ReadJpegHeader(PictureSource& source);
