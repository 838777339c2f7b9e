// Picture files are read only as far as their pictures reach: a file that is
// no picture costs its first block, data after a picture's pixels is not
// read (nor held), and the header read first tells the size the picture
// decodes to.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/decode_image.h"
#include "image/read_file.h"
#include "tests/image/image_builder.h"
#include "tests/image/image_test_support.h"

namespace {

// The first block a file is read in, and the pieces a PNG or a JPEG goes to its decoder in.
constexpr uint64_t kFirstBlock = 4 * 1024;
constexpr uint64_t kPiece = 64 * 1024;

// A file of the bytes followed by a hole of that many more (sparse: it costs no disk).
std::string WriteWithTail(const TempFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes,
                          uint64_t tail) {
  const std::string path = folder.Join(name);
  WriteBytes(path, bytes);
  EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes.size() + tail)), 0);
  return path;
}

struct Reading {
  DecodeResult result;
  PictureHeader header;
  uint64_t headerBytes = 0;  // read for the header alone
  uint64_t bytesRead = 0;    // read for the whole decoding
  std::size_t held = 0;      // of them held at the end
};

Reading ReadFile(const std::string& path) {
  Reading reading;
  PictureFile file;
  EXPECT_EQ(OpenPictureFile(path, file), "");
  reading.header = ReadPictureHeader(file.source);
  reading.headerBytes = file.source.bytesRead;
  ClosePictureFile(file);
  EXPECT_EQ(OpenPictureFile(path, file), "");
  reading.result = DecodePicture(file.source);
  reading.bytesRead = file.source.bytesRead;
  reading.held = file.source.held.capacity();
  ClosePictureFile(file);
  return reading;
}

TEST(BoundedReading, NothingAfterAPicturesDataIsRead) {
  TempFolder folder;
  const Image pattern = MakePattern(64, 48, false);
  const Image indexed = MakeIndexedPattern(64, 48, 200);
  BmpOptions rle;
  rle.bits = 8;
  rle.compression = 1;
  std::vector<uint8_t> rleFile = MakeBmpFile(indexed, rle);
  std::vector<uint8_t> ended = rleFile;
  ended.push_back(0);
  ended.push_back(1);  // the end of the picture, after the last row's end
  for (int i = 0; i < 1000; ++i) ended.push_back(0);  // then codes that would end rows, for ever
  const std::vector<uint8_t> png = MakePngFile(pattern);
  std::vector<uint8_t> noEnd = png;
  noEnd.resize(noEnd.size() - 12);  // without its end chunk
  // GIF and WebP as ImageMagick writes them.
  WriteBytes(folder.Join("pattern.pam"), MakePamFile(pattern));
  ASSERT_EQ(RunMagick(folder.Join("pattern.pam") + " GIF:" + folder.Join("pattern.gif")), 0);
  ASSERT_EQ(RunMagick(folder.Join("pattern.pam") + " -quality 80 WEBP:" + folder.Join("pattern.webp")), 0);
  const std::vector<uint8_t> gif = ReadBytes(folder.Join("pattern.gif"));
  const std::vector<uint8_t> webp = ReadBytes(folder.Join("pattern.webp"));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t tail;      // a hole after the bytes
    uint64_t mostRead;  // what the decoding may read
  };
  const Case cases[] = {
      {"BMP rows", MakeBmpFile(pattern, BmpOptions{}), 200u << 20, 54 + 64 * 3 * 48},
      {"BMP run lengths", rleFile, 200u << 20, 2 * rleFile.size()},
      {"BMP run lengths ended, then more", ended, 200u << 20, 2 * ended.size()},
      {"TGA raw", MakeTgaFile(pattern, TgaOptions{}), 200u << 20, 18 + 64 * 3 * 48},
      {"PNG", png, 200u << 20, std::max<uint64_t>(png.size(), kFirstBlock)},
      {"PNG without its end chunk", noEnd, 0, noEnd.size()},
      {"PNG whose data stream goes on", PngWithExtraData(png, 8u << 20), 0, png.size() + kPiece},
      {"JPEG", MakeJpegFile(pattern, 90), 200u << 20, MakeJpegFile(pattern, 90).size() + kPiece},
      {"GIF", gif, 200u << 20, std::max<uint64_t>(gif.size(), kFirstBlock)},
      {"WebP", webp, 200u << 20, std::max<uint64_t>(webp.size(), kFirstBlock)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteWithTail(folder, "picture", c.bytes, c.tail);
    const Reading reading = ReadFile(path);
    ASSERT_TRUE(reading.result.decoded) << reading.result.problem;
    EXPECT_EQ(reading.result.image.width, 64u);
    EXPECT_EQ(reading.result.image.height, 48u);
    EXPECT_LE(reading.bytesRead, c.mostRead);
    EXPECT_LE(reading.held, c.mostRead);
    ASSERT_TRUE(reading.header.read) << reading.header.problem;
    EXPECT_EQ(reading.header.width, 64u);
    EXPECT_EQ(reading.header.height, 48u);
    EXPECT_LE(reading.headerBytes, c.mostRead);
    EXPECT_LE(reading.held, reading.header.heldBytes) << "the header tells what decoding holds";
  }

  // A file that is no picture, of 200 MB, costs its first block.
  const std::string text = WriteWithTail(folder, "notes", {'n', 'o', 't', 'e', 's'}, 200u << 20);
  PictureFile file;
  ASSERT_EQ(OpenPictureFile(text, file), "");
  EXPECT_EQ(DetectImageFormat(file.source), ImageFormat::Unknown);
  EXPECT_EQ(ReadPictureHeader(file.source).problem, "not a picture format huesmith-convert reads");
  EXPECT_LE(file.source.bytesRead, kFirstBlock);
  EXPECT_LE(file.source.held.capacity(), kFirstBlock);
  ClosePictureFile(file);
}

// A tiny file may declare a picture its data cannot fill: the header says
// the size, which is what the decoding takes; an RLE that ends at once
// decodes (its pixels colour 0), a PNG far too short is refused at its header.
TEST(BoundedReading, TheHeaderTellsTheSizeATinyFileDecodesTo) {
  TempFolder folder;
  BmpOptions rle;
  rle.bits = 8;
  rle.compression = 1;
  std::vector<uint8_t> bmp = MakeBmpFile(MakeIndexedPattern(4, 4, 4), rle);
  const uint32_t offset = bmp[10] | bmp[11] << 8;
  bmp.resize(offset);
  bmp.push_back(0);
  bmp.push_back(1);  // the end of the picture at once
  PatchBytes(bmp, 18, 4096, 4);
  PatchBytes(bmp, 22, 2048, 4);
  const Reading reading = ReadFile(WriteWithTail(folder, "tiny.bmp", bmp, 0));
  ASSERT_TRUE(reading.header.read) << reading.header.problem;
  EXPECT_EQ(reading.header.width, 4096u);
  EXPECT_EQ(reading.header.height, 2048u);
  EXPECT_TRUE(reading.header.indexed);
  ASSERT_TRUE(reading.result.decoded) << reading.result.problem;
  EXPECT_EQ(reading.result.image.rgba.size(), 4096u * 2048 * 4);

  const std::vector<uint8_t> png = PngDeclaring(16384, 16384);
  PictureSource source = MemorySource(png);
  const PictureHeader header = ReadPictureHeader(source);
  EXPECT_FALSE(header.read);
  EXPECT_EQ(header.problem, "PNG data too short for a 16384 x 16384 picture");
}

// Progressive PNG reading ends at the last row of the last pass, for every
// small size an interlaced picture's passes can leave empty.
TEST(BoundedReading, InterlacedPngsOfEverySmallSizeDecodeWhole) {
  for (uint32_t width = 1; width <= 9; ++width) {
    for (uint32_t height = 1; height <= 9; ++height) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
      const Image picture = MakePattern(width, height, true);
      const DecodeResult decoded = DecodeImage(MakePngFile(picture, true));
      ASSERT_TRUE(decoded.decoded) << decoded.problem;
      ExpectSamePixels(decoded.image, picture.rgba, "the pixels built");
    }
  }
}

}  // namespace
