// The scaffolding the tests and the benchmarks share.
#include "tests/test_support.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include "app/program_flow.h"
#include "bmp/bmp_reader.h"
#include "bmp/bmp_writer.h"
#include "bmp/current_picture.h"
#include "core/byte_order.h"
#include "editor/editor_state.h"
#include "host/display_headless.h"
#include "host/key_script.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "pc/area.h"
#include "pc/console.h"
#include "pc/file_faults.h"
#include "pc/frame.h"
#include "pc/rom_font.h"
#include "pc/vga.h"

namespace {

// Reads both pipes to their end without letting either fill up; the first
// is closed early once closeOutAfter bytes have come from it (if not below 0).
void DrainPipes(int outFd, int errFd, std::string& out, std::string& err, long closeOutAfter) {
  // A retired pipe keeps its slot with fd -1, which poll skips, so index 0 stays standard output
  // and index 1 standard error while open counts down to 0.
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  const auto closeOne = [&](int i) {
    close(fds[i].fd);
    fds[i].fd = -1;
    --open;
  };
  // The byte test in the loop runs only after a read and asks for a limit above 0, so a limit of 0
  // has to be met here, before anything is read.
  if (closeOutAfter == 0) closeOne(0);
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A pipe whose writers are gone may report POLLHUP without POLLIN. It still has to be read,
      // because the 0 that read then returns is what retires it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        closeOne(i);
      } else {
        (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
        // The limit is tested after a whole read, so out may end up longer: with a limit of 10 and
        // a first read of 4096 bytes, all 4096 are kept.
        if (i == 0 && closeOutAfter > 0 && out.size() >= static_cast<std::size_t>(closeOutAfter)) closeOne(0);
      }
    }
  }
}

// Numbers the key scripts of runs that share a folder.
std::atomic<unsigned> ScriptsWritten{0};

}  // namespace

// Assigning {} gives each record its default values again, so a field added to one of them needs
// no line here, whereas a loose global such as WindowCaption does.
void ResetProgramState() {
  // Each record as the program starts with it...
  TheVga = {};
  TheConsole = {};
  TheFileFaults = {};
  TheTables = {};
  TheSelection = {};
  TheEditor = {};
  TheJob = {};
  TheRun = {};
  WindowCaption.clear();
  TranscriptToStandardOutput = false;
  // ...with the tables its start-up loads.
  PrepareTextDrawing();
  LoadRomFont();
  LoadPresetMasks();
  LoadReferencePalette();
  AreaNumber = Area::Start;  // the palette's loading entered its own area
}

// Searching on from at + 1 rather than past the match is what counts overlaps: "aa" occurs twice
// in "aaa". An empty part matches at every position and at the end, so "abc" gives 4.
int CountOf(std::string_view text, std::string_view part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "huesmith-test-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so path can be taken only afterwards. It
  // creates the folder with mode 0700, which the chmod below widens.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
  // Open to the unprivileged user of the permission tests.
  chmod(path.c_str(), 0777);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Restore permissions a test took away, so that everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator yields a folder before it descends into it, so the mode is restored in time for
    // the next increment. Links are left out because chmod follows them and would change a target
    // that may lie outside this folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0777);
  }
  // The iterator yields only what lies below the folder, so the folder itself needs its own chmod.
  chmod(path.c_str(), 0777);
  std::filesystem::remove_all(path, ignored);
}

RunResult RunHeadless(const std::string& folder, const std::vector<std::string>& words,
                      const std::string& script, const RunOptions& options) {
  // The process id keeps test processes apart and the counter keeps threads of one process apart,
  // so runs sharing a folder do not overwrite each other's scripts.
  const std::string scriptPath =
      folder + "/.keys-" + std::to_string(getpid()) + "-" + std::to_string(ScriptsWritten.fetch_add(1));
  WriteFileBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end()));
  chmod(scriptPath.c_str(), 0644);

  std::vector<std::string> command;
  if (options.asNobody) {
    // setpriv replaces itself with the command after "--", so the child's process id becomes the
    // program's own, and the signal, the alarm and the wait4 result below still concern the
    // program.
    command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  command.push_back(options.program.empty() ? std::string(HUESMITH_HEADLESS_PATH) : options.program);
  command.insert(command.end(), words.begin(), words.end());

  // Made before the fork, and the pipes closed on exec, so that runs may go
  // on in several threads at once without one child holding another's pipes.
  std::vector<char*> argv;
  // These pointers lead into the strings of command, which must not change from here until execv.
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // The files are opened before chdir, so relative paths count from the caller's folder. A
    // result of -1 means "no stream" for "-" but a failed open otherwise, which is why the check
    // below looks at the option as well.
    const int input = options.input == "-" ? -1 : open(options.input.empty() ? scriptPath.c_str() : options.input.c_str(), O_RDONLY);
    const int output = options.output.empty() ? outPipe[1] : options.output == "-" ? -1 : open(options.output.c_str(), O_WRONLY);
    const std::string& workingFolder = options.workingFolder.empty() ? folder : options.workingFolder;
    if ((input < 0 && options.input != "-") || (output < 0 && options.output != "-") || chdir(workingFolder.c_str()) != 0) {
      // _exit skips the exit handlers and stdio buffers copied from the parent, which would
      // otherwise run or be written twice. The caller sees status 127, as it does when execv
      // fails.
      _exit(127);
    }
    if (options.fileSizeLimit >= 0) {
      // Setting the hard limit too keeps an unprivileged program from raising it again. A write
      // beyond it brings SIGXFSZ, or the error EFBIG where that signal is ignored.
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The program is to ignore these itself, whatever a test runner set.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    // A pending alarm outlives exec: it bounds the run of the program itself.
    if (options.timeoutSeconds > 0) alarm(options.timeoutSeconds);
    if (input >= 0) {
      dup2(input, 0);
    } else {
      close(0);
    }
    if (output >= 0) {
      // The copy made by dup2 lacks the close-on-exec flag of the pipe's own descriptor, so it
      // stays open in the program.
      dup2(output, 1);
    } else {
      close(1);
    }
    dup2(errPipe[1], 2);
    // The program gets its three standard streams and nothing a test runner passed on.
    close_range(3, ~0U, 0);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent must give up its writing ends: while it held them, the pipes would never reach
  // their end and DrainPipes would wait for ever.
  close(outPipe[1]);
  close(errPipe[1]);
  // The child stays a zombie until it is waited for, so the signal cannot
  // reach another process.
  std::thread signaller;
  // The signal needs a thread of its own because DrainPipes blocks this one while the program
  // runs. The reference to options holds because the thread is joined before the function returns.
  if (options.signal != 0) {
    signaller = std::thread([child, &options] {
      std::this_thread::sleep_for(std::chrono::microseconds(options.signalAfterMicroseconds));
      kill(child, options.signal);
    });
  }
  RunResult result{};
  DrainPipes(outPipe[0], errPipe[0], result.output, result.errors, options.closeOutputAfterBytes);
  // This must precede wait4, which frees the process id for reuse. It also waits out the full
  // delay, even when the program has ended sooner.
  if (signaller.joinable()) signaller.join();
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, so runs in other threads do not blur the peak.
  wait4(child, &status, 0, &usage);
  result.peakKilobytes = usage.ru_maxrss;
  // A run ended by SIGALRM gives 128 + 14 = 142.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  unlink(scriptPath.c_str());
  return result;
}

void TypeKeys(const std::string& script) {
  std::vector<ScriptItem> items;
  std::string bad;
  // The parsed items are dropped; parsing here only makes a bad script throw before LoadKeyScript
  // sees it.
  if (!ParseKeyScript(script, items, bad)) throw std::invalid_argument("key script refused at " + bad);
  LoadKeyScript(script);
}

// A file that cannot be opened gives an empty vector, just as an empty file does; FileExists tells
// a missing one apart.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The stream is flushed and closed on return, which RunHeadless relies on when its child opens
  // the script.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileText(const std::string& path) {
  auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

bool FileExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling link counts as existing, and so does a folder.
  return lstat(path.c_str(), &info) == 0;
}

std::vector<uint8_t> MakeBmp(uint32_t width, uint32_t height,
                             const std::vector<std::array<uint8_t, 3>>& palette,
                             const std::vector<uint8_t>& topDownPixels) {
  // BMP rows fill whole groups of four bytes: width 5 needs 3 bytes of padding, width 320 none.
  const uint32_t padding = width % 4 == 0 ? 0 : 4 - width % 4;
  const uint32_t dataSize = (width + padding) * height;
  std::vector<uint8_t> bytes = {'B', 'M'};
  // The pixels start at 1078 = 14 (file header) + 40 (info header) + 256 * 4 (palette). A 5 x 2
  // picture has 8 * 2 = 16 bytes of data and 1094 in all.
  AppendLittle32(bytes, 1078 + dataSize);
  AppendLittle32(bytes, 0);
  AppendLittle32(bytes, 1078);
  AppendLittle32(bytes, 40);
  AppendLittle32(bytes, width);
  AppendLittle32(bytes, height);
  AppendLittle16(bytes, 1);
  AppendLittle16(bytes, 8);
  // The six remaining header fields are zero except the second, the image size; zero compression
  // means plain pixels and zero colours used means all 256.
  for (int i = 0; i < 6; ++i) AppendLittle32(bytes, i == 1 ? dataSize : 0);
  for (std::size_t i = 0; i < 256; ++i) {
    // A short palette is filled up with black, and entries beyond 256 are ignored.
    std::array<uint8_t, 3> entry = i < palette.size() ? palette[i] : std::array<uint8_t, 3>{0, 0, 0};
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    bytes.push_back(0);
  }
  // BMP stores the bottom row first. Testing before the decrement suits the unsigned counter:
  // height 3 visits 2, 1, 0, and height 0 visits nothing.
  for (uint32_t row = height; row-- > 0;) {
    for (uint32_t x = 0; x < width; ++x) {
      std::size_t index = static_cast<std::size_t>(row) * width + x;
      bytes.push_back(index < topDownPixels.size() ? topDownPixels[index] : 0);
    }
    for (uint32_t i = 0; i < padding; ++i) bytes.push_back(0);
  }
  return bytes;
}

namespace {

// Frees whatever a reader got hold of, on return and on a throw alike; members still null are
// passed over.
struct PngReading {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE* file = nullptr;
  ~PngReading() {
    png_destroy_read_struct(&png, &info, nullptr);
    if (file) fclose(file);
  }
};

}  // namespace

IndexedShot ReadIndexedPng(const std::string& path) {
  PngReading reading;
  reading.file = fopen(path.c_str(), "rb");
  if (!reading.file) throw std::runtime_error("cannot open " + path);
  reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  reading.info = png_create_info_struct(reading.png);
  // libpng reports an error in the calls below by jumping back here with a non-zero result, which
  // becomes an exception.
  if (setjmp(png_jmpbuf(reading.png))) throw std::runtime_error("bad PNG " + path);
  png_init_io(reading.png, reading.file);
  png_read_info(reading.png, reading.info);
  IndexedShot shot;
  shot.width = png_get_image_width(reading.png, reading.info);
  shot.height = png_get_image_height(reading.png, reading.info);
  // The rows are read into one byte per pixel, which fits only this format; RGB rows would be
  // three times as long as the space given to them.
  if (png_get_color_type(reading.png, reading.info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(reading.png, reading.info) != 8) {
    throw std::runtime_error("not an 8-bit indexed PNG: " + path);
  }
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(reading.png, reading.info, &colours, &count);
  for (int i = 0; i < count; ++i) shot.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
  for (uint32_t y = 0; y < shot.height; ++y) png_read_row(reading.png, shot.pixels.data() + y * shot.width, nullptr);
  return shot;
}

std::vector<uint32_t> ReadRgbPng(const std::string& path, uint32_t& width, uint32_t& height) {
  PngReading reading;
  reading.file = fopen(path.c_str(), "rb");
  if (!reading.file) throw std::runtime_error("cannot open " + path);
  reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  reading.info = png_create_info_struct(reading.png);
  if (setjmp(png_jmpbuf(reading.png))) throw std::runtime_error("bad PNG " + path);
  png_init_io(reading.png, reading.file);
  png_read_info(reading.png, reading.info);
  // The caller's width and height are set before the format is checked, so they change even when a
  // wrong format throws.
  width = png_get_image_width(reading.png, reading.info);
  height = png_get_image_height(reading.png, reading.info);
  if (png_get_color_type(reading.png, reading.info) != PNG_COLOR_TYPE_RGB ||
      png_get_bit_depth(reading.png, reading.info) != 8) {
    throw std::runtime_error("not an 8-bit RGB PNG: " + path);
  }
  std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3);
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < height; ++y) {
    png_read_row(reading.png, row.data(), nullptr);
    for (uint32_t x = 0; x < width; ++x) {
      // The bytes 0x12, 0x34, 0x56 become 0x123456, with the top byte left 0.
      pixels.push_back((uint32_t{row[3 * x]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x + 2]);
    }
  }
  return pixels;
}
