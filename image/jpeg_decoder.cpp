// JPEG decoder: libjpeg-turbo reports errors through a function that must
// not return, so it jumps back; every libjpeg call sits in a function whose
// locals have no destructors, and the rows are copied out one at a time so
// that a file whose data stops early never has its whole picture allocated.
#include "image/jpeg_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <csetjmp>
#include <span>
#include <string>
#include <vector>

// jpeglib.h needs the standard types declared first.
#include <jpeglib.h>

#include "image/image.h"

namespace {

// A progressive file may hold any number of scans, each a pass over the
// whole picture: beyond this many it is taken as an attempt to stall.
constexpr int kMostScans = 500;
// Working memory libjpeg may take (a progressive picture keeps all its
// coefficients, 2 bytes each); beyond it libjpeg stops with an error.
constexpr long kMostDecoderBytes = 1L << 30;

// One decoding: libjpeg's state with its error handler, the jump back, and
// the message of the error that ended it.
struct JpegReading {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  bool created = false;
  char message[JMSG_LENGTH_MAX] = "";
};

JpegReading* ReadingOf(j_common_ptr common) {
  return static_cast<JpegReading*>(common->client_data);
}

[[noreturn]] void OnJpegError(j_common_ptr common) {
  JpegReading* reading = ReadingOf(common);
  common->err->format_message(common, reading->message);
  std::longjmp(reading->jump, 1);
}

// Level -1 is a warning: corrupt or missing data that libjpeg would paper
// over. The converter refuses such a file rather than convert a guess.
void OnJpegMessage(j_common_ptr common, int level) {
  if (level < 0) OnJpegError(common);
}

void OnJpegProgress(j_common_ptr common) {
  const jpeg_decompress_struct* decoder = reinterpret_cast<jpeg_decompress_struct*>(common);
  if (decoder->progressive_mode && decoder->input_scan_number > kMostScans) {
    JpegReading* reading = ReadingOf(common);
    std::snprintf(reading->message, sizeof reading->message, "JPEG has more than %d scans", kMostScans);
    std::longjmp(reading->jump, 1);
  }
}

// From here to EndJpeg libjpeg's errors jump back into the function that
// called it: no local may need a destructor.
bool StartJpeg(JpegReading& reading, const uint8_t* data, std::size_t size) {
  reading.decoder.client_data = &reading;
  reading.decoder.err = jpeg_std_error(&reading.errors);
  reading.errors.error_exit = OnJpegError;
  reading.errors.emit_message = OnJpegMessage;
  if (setjmp(reading.jump)) return false;
  jpeg_create_decompress(&reading.decoder);
  reading.created = true;
  reading.decoder.mem->max_memory_to_use = kMostDecoderBytes;
  reading.progress.progress_monitor = OnJpegProgress;
  reading.decoder.progress = &reading.progress;
  jpeg_mem_src(&reading.decoder, data, static_cast<unsigned long>(size));
  jpeg_read_header(&reading.decoder, TRUE);
  return true;
}

bool StartJpegPixels(JpegReading& reading, bool inks) {
  if (setjmp(reading.jump)) return false;
  // libjpeg turns YCCK into CMYK itself, but neither into RGB.
  reading.decoder.out_color_space = inks ? JCS_CMYK : JCS_EXT_RGBA;
  reading.decoder.dct_method = JDCT_ISLOW;
  reading.decoder.do_fancy_upsampling = TRUE;
  jpeg_start_decompress(&reading.decoder);
  return true;
}

bool ReadJpegRow(JpegReading& reading, uint8_t* row) {
  if (setjmp(reading.jump)) return false;
  JSAMPROW rows[1] = {row};
  // A memory source never suspends: no row means libjpeg has nothing more.
  if (jpeg_read_scanlines(&reading.decoder, rows, 1) == 1) return true;
  std::snprintf(reading.message, sizeof reading.message, "JPEG data ends before the last row");
  return false;
}

bool FinishJpeg(JpegReading& reading) {
  if (setjmp(reading.jump)) return false;
  jpeg_finish_decompress(&reading.decoder);
  return true;
}

void EndJpeg(JpegReading& reading) {
  if (reading.created) jpeg_destroy_decompress(&reading.decoder);
  reading.created = false;
}

// A row of CMYK pixels made red, green, blue and alpha in place: each
// channel is the light its ink and the black let through, rounded. Adobe's
// writers (and libjpeg, which marks its CMYK files the same way) store the
// inks inverted, 255 for none.
void ConvertInks(uint8_t* row, uint32_t width, bool inverted) {
  for (uint32_t x = 0; x < width; ++x, row += 4) {
    const uint32_t black = inverted ? row[3] : 255 - row[3];
    for (int c = 0; c < 3; ++c) {
      const uint32_t light = inverted ? row[c] : 255 - row[c];
      row[c] = static_cast<uint8_t>((light * black + 127) / 255);
    }
    row[3] = 255;
  }
}

DecodeResult Refusal(const JpegReading& reading) {
  return RefuseImage(std::string("JPEG refused by libjpeg: ") + reading.message);
}

DecodeResult Decode(JpegReading& reading, std::span<const uint8_t> bytes) {
  if (!StartJpeg(reading, bytes.data(), bytes.size())) return Refusal(reading);
  const jpeg_decompress_struct& decoder = reading.decoder;
  const std::string sizeProblem = CheckImageSize(decoder.image_width, decoder.image_height);
  if (!sizeProblem.empty()) return RefuseImage(sizeProblem);
  const bool inks = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
  if (!StartJpegPixels(reading, inks)) return Refusal(reading);
  if (decoder.output_components != 4) return RefuseImage("JPEG decoded with an unexpected layout");

  DecodeResult result;
  Image& image = result.image;
  const uint32_t width = decoder.output_width;
  const uint32_t height = decoder.output_height;
  const std::size_t rowBytes = std::size_t{width} * 4;
  image.width = width;
  image.height = height;
  // Reserved only: the pages are written, and so taken, as rows arrive.
  image.rgba.reserve(rowBytes * height);
  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = 0; y < height; ++y) {
    if (!ReadJpegRow(reading, row.data())) return Refusal(reading);
    if (inks) ConvertInks(row.data(), width, decoder.saw_Adobe_marker);
    image.rgba.insert(image.rgba.end(), row.begin(), row.end());
  }
  if (!FinishJpeg(reading)) return Refusal(reading);
  result.decoded = true;
  return result;
}

}  // namespace

bool LooksLikeJpeg(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

DecodeResult DecodeJpeg(std::span<const uint8_t> bytes) {
  JpegReading reading;
  DecodeResult result;
  try {
    result = Decode(reading, bytes);
  } catch (...) {
    EndJpeg(reading);
    throw;
  }
  EndJpeg(reading);
  return result;
}
