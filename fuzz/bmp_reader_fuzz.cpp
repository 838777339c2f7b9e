// Feeds arbitrary bytes to the picture reader as a picture file. The first
// input byte chooses whether "-CRAZY" is in force; the rest is the file.
// Every input must end as accepted, refused, or error 5 or 9.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/error_trap.h"
#include "app/program_flow.h"
#include "bmp/bmp_reader.h"
#include "bmp/picture.h"
#include "pc/console.h"
#include "pc/dos_error.h"
#include "pc/dos_files.h"
#include "host/key_script.h"
#include "pc/vga.h"

namespace {

// The folder the picture file lives in, removed when the fuzzer ends. The
// current directory stays where it is: libFuzzer keeps its job logs there.
std::string WorkFolder;
// The picture file, named with its folder.
std::string PictureName;

void RemoveWorkFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(WorkFolder, ignored);
}

void WritePictureFile(const uint8_t* data, std::size_t size) {
  const int fd = open(PictureName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written <= 0) std::abort();
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  close(fd);
}

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "bmp reader fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WorkFolder = (std::filesystem::temp_directory_path() / "huesmith-fuzz-XXXXXX").string();
  if (mkdtemp(WorkFolder.data()) == nullptr) std::abort();
  PictureName = WorkFolder + "/FUZZ.BMP";
  std::atexit(RemoveWorkFolder);
  TranscriptToStandardOutput = false;
  PrepareTextDrawing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  CrazyMode = (data[0] & 1) != 0;
  WritePictureFile(data + 1, size - 1);
  CurrentPicture = PictureName;
  // A refusal waits for one key; give it one so that it returns at once.
  LoadKeyScript({ScriptItem{ScriptItemKind::Key, Key{13, 0}, ""}});

  try {
    const Analysis outcome = AnalysePicture();
    if (outcome == Analysis::Accepted) {
      const Picture& picture = CurrentPictureData;
      const uint64_t cells = (uint64_t{picture.width} + 1) * (uint64_t{picture.height} + 1);
      if (AreaNumber != 40) Finding("accepted without entering area 40");
      if (picture.pixels.size() != cells || cells > kMaxPictureCells) Finding("pixel store of the wrong size");
      if (picture.fileLength != size - 1) Finding("file length differs from the file");
    } else if (AreaNumber != 30) {
      Finding("refused outside area 30");
    }
  } catch (const DosError& error) {
    if (error.number != 5 && error.number != 9) Finding("error other than 5 or 9");
    // The error trap would end the program here; the fuzzer goes on, so the
    // file the reader left open is closed.
    CloseFile();
  }
  return 0;
}
