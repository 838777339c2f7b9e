// The headless display: keys come from the key script on standard input, the
// console's output goes to standard output, and the script's screenshot and
// text items write the screen into files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "files/whole_file.h"
#include "host/display.h"
#include "host/display_headless.h"
#include "host/key_script.h"
#include "host/screen_render.h"
#include "image/png_encoder.h"

const HostUsage kHostUsage = {"huesmith-headless", " < SCRIPT",
                              "Keys come from the key script on standard input, the console output goes to\n"
                              "standard output; the script can take screenshots."};

bool TranscriptToStandardOutput = false;

namespace {

// The script being run, read an item at a time; the next item once it has
// been read, and whether the script has ended.
ScriptSource Script;
ScriptItem UpcomingItem{};
bool HaveUpcomingItem = false;
bool ScriptEnded = true;
// The bytes of a script loaded in process, which Script reads from.
std::string LoadedScript;
// Set when a poll has found the keyboard empty: a scripted key is typed only
// after the program has begun to wait, so the poll after this one gets it.
bool FoundEmpty = false;
// The directory the program started in, held open so that the program's own
// changes of directory do not move where screenshots go.
int StartDirectory = AT_FDCWD;
// Set once standard output refused the transcript: the rest of it is dropped.
bool TranscriptLost = false;
// Set once any output the run owed (the transcript, a screenshot, a text
// dump) could not be written: the run then ends with a status of its own.
bool OutputLost = false;

// The status of a run whose work was done but whose output was not all written.
constexpr int kLostOutputStatus = 74;

// Tells, once, that standard output cannot be written, and drops the rest.
void LoseTranscript(int error) {
  if (TranscriptLost) return;
  TranscriptLost = true;
  OutputLost = true;
  const std::string message = std::string("huesmith-headless: cannot write standard output: ") + std::strerror(error) + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
}

// Hands the transcript written so far to standard output.
void FlushTranscript() {
  if (!TranscriptLost && std::fflush(stdout) != 0) LoseTranscript(errno);
}

// Writes bytes into path (relative to the starting directory) whole or not
// at all: a new file, or one that replaces a plain file of that name in one
// step. A link (to anything), a folder or any other kind of entry under the
// name is left alone, and nothing is written through it. "" or the problem.
std::string WriteWholeOutput(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string folderPath = FolderOf(path);
  const std::string name(NameOf(path));
  if (name.empty() || name == "." || name == "..") return "not a file name";
  const int folder = openat(StartDirectory, folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return std::strerror(errno);
  WholeFile file;
  int error = BeginWholeFile(folder, file);
  // Screenshots are not synced to the disk one by one: a crash of the
  // machine may lose one, never leave a part of one under its name.
  file.durable = false;
  if (error == 0) error = WriteWholeFile(file, bytes);
  std::string problem;
  // A free name is linked; a name another program takes meanwhile is looked at again.
  for (int attempt = 0; error == 0 && !file.linked && problem.empty() && attempt < 8; ++attempt) {
    struct stat entry {};
    if (fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      error = errno == ENOENT ? LinkWholeFile(file, name.c_str()) : errno;
      if (error == EEXIST) error = 0;
    } else if (S_ISLNK(entry.st_mode)) {
      problem = "it is a link, which is not written through";
    } else if (!S_ISREG(entry.st_mode)) {
      problem = S_ISDIR(entry.st_mode) ? "it is a folder" : "it is not a plain file";
    } else {
      error = ReplaceWholeFile(file, name.c_str());
    }
  }
  if (problem.empty() && error != 0) problem = std::strerror(error);
  if (problem.empty() && !file.linked) problem = std::strerror(EEXIST);
  DiscardWholeFile(file);
  close(folder);
  return problem;
}

void ReportUnwritable(const std::string& path, const std::string& problem) {
  OutputLost = true;
  std::fprintf(stderr, "huesmith-headless: cannot write %s: %s\n", path.c_str(), problem.c_str());
}

// The screen as it stands: 320x200 indexed through the colour registers in
// graphics mode, the text screen as the window shows it (without the cursor) in text mode.
void WriteScreenshot(const Frame& frame, const std::string& path) {
  std::vector<uint8_t> png;
  if (frame.mode == VideoMode::Graphics) {
    std::array<std::array<uint8_t, 3>, 256> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
      palette[i] = {HostLevel(frame.colours[i].red), HostLevel(frame.colours[i].green), HostLevel(frame.colours[i].blue)};
    }
    EncodeIndexedPng(kScreenWidth, kScreenHeight, frame.graphics, palette, png);
  } else {
    const std::vector<uint32_t> pixels = RenderTextScreen(frame, false);
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (const uint32_t pixel : pixels) {
      rgb.push_back(static_cast<uint8_t>(pixel >> 16));
      rgb.push_back(static_cast<uint8_t>(pixel >> 8));
      rgb.push_back(static_cast<uint8_t>(pixel));
    }
    EncodeRgbPng(kTextPixelWidth, kTextPixelHeight, rgb, png);
  }
  const std::string problem = png.empty() ? "not enough memory for the screenshot" : WriteWholeOutput(path, png);
  if (!problem.empty()) ReportUnwritable(path, problem);
}

// The 25 rows of the text screen's characters, trailing blanks removed, one line each.
void WriteTextDump(const Frame& frame, const std::string& path) {
  std::string text;
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    for (int column = 0; column < kTextColumns; ++column) {
      line += static_cast<char>(frame.text[static_cast<std::size_t>(row * kTextColumns + column)].character);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  const std::string problem =
      WriteWholeOutput(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (!problem.empty()) ReportUnwritable(path, problem);
}

// The status of a run whose key script cannot be read (or holds an unknown token).
constexpr int kUnreadableScriptStatus = 64;

// A script through a pipe or from a terminal of at most this many bytes is
// checked and run from memory; a longer one is kept in an unnamed temporary
// file while it is checked, and the copy is run.
constexpr std::size_t kScriptKeptInMemory = std::size_t{4} << 20;

[[noreturn]] void RefuseScript(const std::string& problem) {
  const std::string message = "huesmith-headless: " + problem + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::exit(kUnreadableScriptStatus);
}

// Why a long script through a pipe cannot be run.
std::string CannotKeepScript(int error) {
  return "cannot keep the key script (over " + std::to_string(kScriptKeptInMemory >> 20) +
         " MB through a pipe) in a temporary file: " + std::strerror(error);
}

// Ends the run for a script step that is not an item. The token is written
// byte for byte: it may hold any byte of the script.
[[noreturn]] void RefuseScriptStep(const ScriptSource& source, ScriptStep step, const std::string& badToken,
                                   int error) {
  if (step == ScriptStep::UnknownToken) RefuseScript("unknown key script token " + badToken);
  if (source.copyError != 0) RefuseScript(CannotKeepScript(error));
  RefuseScript(std::string("cannot read the key script: ") + std::strerror(error));
}

// The next item of the script, read when first asked for; null once the
// script has ended. A script that changed since it was checked (a file
// written meanwhile) can still fail here.
const ScriptItem* NextItem() {
  if (!HaveUpcomingItem && !ScriptEnded) {
    std::string badToken;
    int error = 0;
    const ScriptStep step = NextScriptItem(Script, UpcomingItem, badToken, error);
    if (step == ScriptStep::End) {
      ScriptEnded = true;
    } else if (step == ScriptStep::Item) {
      HaveUpcomingItem = true;
    } else {
      RefuseScriptStep(Script, step, badToken, error);
    }
  }
  return HaveUpcomingItem ? &UpcomingItem : nullptr;
}

ScriptItem TakeNextItem() {
  HaveUpcomingItem = false;
  return std::move(UpcomingItem);
}

// Carries out the screenshot and text items that stand next in the script.
void WriteDueOutputs(const Frame& frame) {
  for (const ScriptItem* item = NextItem(); item != nullptr && item->kind != ScriptItemKind::Key; item = NextItem()) {
    const ScriptItem output = TakeNextItem();
    if (output.kind == ScriptItemKind::Shot) {
      WriteScreenshot(frame, output.path);
    } else {
      WriteTextDump(frame, output.path);
    }
  }
}

// The files of the run's pictures (device and inode, links followed): no
// screenshot or text dump may replace one.
std::vector<std::pair<dev_t, ino_t>> PictureFiles;

// Ends the run before anything runs when a screenshot or text item names one
// of the run's pictures, by its own name or through a link.
void CheckFileItem(const ScriptItem& item) {
  struct stat named {};
  if (stat(item.path.c_str(), &named) != 0) return;
  for (const auto& [device, inode] : PictureFiles) {
    if (named.st_dev != device || named.st_ino != inode) continue;
    const char* token = item.kind == ScriptItemKind::Shot ? "SHOT" : "TEXT";
    RefuseScript("key script line " + std::to_string(item.line) + ": {" + token + " " + item.path + "} would replace " +
                 item.path + ", a picture of this run");
  }
}

// Reads the rest of the script, keeping nothing, so that an unknown token, a
// file item onto a picture or a read error stops the program before anything runs.
void CheckScript() {
  ScriptItem item{};
  std::string badToken;
  int error = 0;
  for (;;) {
    const ScriptStep step = NextFileItem(Script, item, badToken, error);
    if (step == ScriptStep::End) return;
    if (step != ScriptStep::Item) RefuseScriptStep(Script, step, badToken, error);
    CheckFileItem(item);
  }
}

// Reads standard input into LoadedScript while it holds at most
// kScriptKeptInMemory bytes: true when the script ended within them.
bool ReadScriptIntoMemory() {
  LoadedScript.clear();
  std::array<char, 65536> block;
  while (LoadedScript.size() <= kScriptKeptInMemory) {
    const ssize_t got = read(STDIN_FILENO, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RefuseScript(std::string("cannot read the key script: ") + std::strerror(errno));
    if (got == 0) return true;
    const std::size_t size = LoadedScript.size() + static_cast<std::size_t>(got);
    // Grown by halves up to the most it may hold, never past it by more than a block.
    if (size > LoadedScript.capacity()) {
      LoadedScript.reserve(std::min(std::max(size, LoadedScript.capacity() * 3 / 2), kScriptKeptInMemory + block.size()));
    }
    LoadedScript.append(block.data(), static_cast<std::size_t>(got));
  }
  return false;
}

// Checks the whole script once, then makes ready to read it again for the
// run. Input that can be read again (a file, a seekable device) is read
// again; a small one through a pipe or from a terminal is held in memory; a
// longer one is copied, while it is checked, to an unnamed temporary file in
// /tmp, and the copy is run.
void CheckAndStartScript() {
  const off_t start = lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (start >= 0) {
    ReadScriptFrom(Script, STDIN_FILENO, -1);
    CheckScript();
    if (lseek(STDIN_FILENO, start, SEEK_SET) < 0) {
      RefuseScript(std::string("cannot read the key script: ") + std::strerror(errno));
    }
    ReadScriptFrom(Script, STDIN_FILENO, -1);
  } else if (ReadScriptIntoMemory()) {
    ReadScriptFrom(Script, LoadedScript);
    CheckScript();
    ReadScriptFrom(Script, LoadedScript);
  } else {
    std::FILE* copy = std::tmpfile();
    if (copy == nullptr) RefuseScript(CannotKeepScript(errno));
    for (std::size_t done = 0; done < LoadedScript.size();) {
      const ssize_t put = write(fileno(copy), LoadedScript.data() + done, LoadedScript.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) RefuseScript(CannotKeepScript(put < 0 ? errno : ENOSPC));
      done += static_cast<std::size_t>(put);
    }
    ReadScriptFrom(Script, LoadedScript, STDIN_FILENO, fileno(copy));
    CheckScript();
    LoadedScript = std::string();
    if (lseek(fileno(copy), 0, SEEK_SET) < 0) RefuseScript(CannotKeepScript(errno));
    ReadScriptFrom(Script, fileno(copy), -1);
  }
  HaveUpcomingItem = false;
  ScriptEnded = false;
  FoundEmpty = false;
}

}  // namespace

void LoadKeyScript(std::string script) {
  LoadedScript = std::move(script);
  ReadScriptFrom(Script, LoadedScript);
  HaveUpcomingItem = false;
  ScriptEnded = false;
  FoundEmpty = false;
}

void StartDisplay(std::span<const std::string> pictureFiles) {
  for (const std::string& picture : pictureFiles) {
    struct stat file {};
    if (stat(picture.c_str(), &file) == 0) PictureFiles.emplace_back(file.st_dev, file.st_ino);
  }
  CheckAndStartScript();
  const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  StartDirectory = directory >= 0 ? directory : AT_FDCWD;
  TranscriptToStandardOutput = true;
}

void PresentScreen(const Frame& /*frame*/) {}

HostInput FetchKey(const Frame& frame, int waitMilliseconds) {
  WriteDueOutputs(frame);
  FlushTranscript();
  if (NextItem() == nullptr) {
    std::fputs("huesmith-headless: key script ended\n", stderr);
    return HostInput{HostInput::Kind::EndProgram, Key{0, 0}, 3};
  }
  if (waitMilliseconds >= 0 && !FoundEmpty) {
    FoundEmpty = true;
    return HostInput{HostInput::Kind::Nothing, Key{0, 0}, 0};
  }
  FoundEmpty = false;
  return HostInput{HostInput::Kind::Key, TakeNextItem().key, 0};
}

// Each line goes out as it ends, as the console writes it.
void Transcribe(char character) {
  if (!TranscriptToStandardOutput || TranscriptLost) return;
  if (std::fputc(character, stdout) == EOF) {
    LoseTranscript(errno);
  } else if (character == '\n') {
    FlushTranscript();
  }
}

int StopDisplay(const Frame& frame, int status) {
  WriteDueOutputs(frame);
  FlushTranscript();
  return OutputLost && status == 0 ? kLostOutputStatus : status;
}
