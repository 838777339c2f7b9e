// JPEG decoder: libjpeg-turbo reports errors through a function that must
// not return, so it jumps back; every libjpeg call sits in a function whose
// locals have no destructors, and the rows are copied out one at a time so
// that a file whose data stops early never has its whole picture allocated.
// The file is streamed to libjpeg a block at a time as it asks (segments it
// skips are not read), and nothing after the last row is read.
#include "image/jpeg_decoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

// jpeglib.h needs the standard types declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "image/image.h"
#include "image/picture_source.h"

namespace {

// A progressive file may hold any number of scans, each a pass over the
// whole picture: beyond this many it is taken as an attempt to stall.
constexpr int kMostScans = 500;
// Working memory libjpeg may take (a progressive picture keeps all its
// coefficients, 2 bytes each); beyond it libjpeg stops with an error.
constexpr long kMostDecoderBytes = 1L << 30;

// The file is handed to libjpeg in blocks of this size.
constexpr std::size_t kBlockBytes = 64 * 1024;

// One decoding: libjpeg's state with its error handler and its source of
// bytes, the jump back, and the message of the error that ended it.
struct JpegReading {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  jpeg_source_mgr input;
  PictureSource* source = nullptr;
  uint64_t offset = 0;  // of the first byte not yet handed to libjpeg
  std::array<JOCTET, kBlockBytes> block;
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

// libjpeg's source: the next block of the file; at its end a warning (which
// refuses the file, as a file cut short) and an end-of-image marker.
void OnSourceStart(j_decompress_ptr) {}

boolean OnFillInput(j_decompress_ptr decoder) {
  JpegReading* reading = static_cast<JpegReading*>(decoder->client_data);
  std::size_t got = CopyBytes(*reading->source, reading->offset, reading->block.data(), reading->block.size());
  reading->offset += got;
  if (got == 0) {
    WARNMS(decoder, JWRN_JPEG_EOF);
    reading->block[0] = 0xFF;
    reading->block[1] = JPEG_EOI;
    got = 2;
  }
  reading->input.next_input_byte = reading->block.data();
  reading->input.bytes_in_buffer = got;
  return TRUE;
}

// Skipped bytes beyond the block at hand are passed over unread.
void OnSkipInput(j_decompress_ptr decoder, long count) {
  JpegReading* reading = static_cast<JpegReading*>(decoder->client_data);
  if (count <= 0) return;
  const std::size_t skip = static_cast<std::size_t>(count);
  if (skip <= reading->input.bytes_in_buffer) {
    reading->input.next_input_byte += skip;
    reading->input.bytes_in_buffer -= skip;
    return;
  }
  reading->offset += skip - reading->input.bytes_in_buffer;
  reading->input.bytes_in_buffer = 0;
}

void OnSourceEnd(j_decompress_ptr) {}

// From here to EndJpeg libjpeg's errors jump back into the function that
// called it: no local may need a destructor.
bool StartJpeg(JpegReading& reading, PictureSource& source) {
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
  reading.source = &source;
  reading.input.init_source = OnSourceStart;
  reading.input.fill_input_buffer = OnFillInput;
  reading.input.skip_input_data = OnSkipInput;
  reading.input.resync_to_restart = jpeg_resync_to_restart;
  reading.input.term_source = OnSourceEnd;
  reading.input.bytes_in_buffer = 0;
  reading.input.next_input_byte = nullptr;
  reading.decoder.src = &reading.input;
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

std::string Refusal(const JpegReading& reading) {
  if (reading.source->error != 0) return std::string("JPEG could not be read: ") + std::strerror(reading.source->error);
  return std::string("JPEG refused by libjpeg: ") + reading.message;
}

// Reads the markers up to the frame's and checks what they say: "" or the reason to refuse.
std::string ReadInfo(JpegReading& reading, PictureSource& source, PictureHeader& header) {
  if (!StartJpeg(reading, source)) return Refusal(reading);
  const jpeg_decompress_struct& decoder = reading.decoder;
  const std::string sizeProblem = CheckImageSize(decoder.image_width, decoder.image_height);
  if (!sizeProblem.empty()) return sizeProblem;
  header.read = true;
  header.width = decoder.image_width;
  header.height = decoder.image_height;
  // A progressive picture keeps all its coefficients, 2 bytes each, up to
  // libjpeg's limit; any other a few rows of them.
  const uint64_t coefficients = uint64_t{header.width} * header.height * decoder.num_components * 2;
  header.workingBytes = (decoder.progressive_mode ? std::min<uint64_t>(coefficients, kMostDecoderBytes) : 0) +
                        uint64_t{header.width} * 4 * 64 + (1u << 20);
  return "";
}

DecodeResult Decode(JpegReading& reading, PictureSource& source) {
  PictureHeader header;
  const std::string problem = ReadInfo(reading, source, header);
  if (!problem.empty()) return RefuseImage(problem);
  const jpeg_decompress_struct& decoder = reading.decoder;
  const bool inks = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
  if (!StartJpegPixels(reading, inks)) return RefuseImage(Refusal(reading));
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
    if (!ReadJpegRow(reading, row.data())) return RefuseImage(Refusal(reading));
    if (inks) ConvertInks(row.data(), width, decoder.saw_Adobe_marker);
    image.rgba.insert(image.rgba.end(), row.begin(), row.end());
  }
  // Nothing after the last row is read: what follows it is no part of the picture.
  result.decoded = true;
  return result;
}

}  // namespace

bool LooksLikeJpeg(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

DecodeResult DecodeJpeg(PictureSource& source) {
  // Held on the heap: its block of the file is too big for a thread's stack to spare.
  const std::unique_ptr<JpegReading> reading = std::make_unique<JpegReading>();
  DecodeResult result;
  try {
    result = Decode(*reading, source);
  } catch (...) {
    EndJpeg(*reading);
    throw;
  }
  EndJpeg(*reading);
  return result;
}

PictureHeader ReadJpegHeader(PictureSource& source) {
  const std::unique_ptr<JpegReading> reading = std::make_unique<JpegReading>();
  PictureHeader header;
  std::string problem;
  try {
    problem = ReadInfo(*reading, source, header);
  } catch (...) {
    EndJpeg(*reading);
    throw;
  }
  EndJpeg(*reading);
  return problem.empty() ? header : RefuseHeader(problem);
}
