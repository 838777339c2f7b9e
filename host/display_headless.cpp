// The headless display: keys come from the key script on standard input, the
// console's output goes to standard output, and the script's screenshot and
// text items write the screen into files.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// Opens path (relative to the starting directory) for writing, replacing what was there.
std::FILE* CreateOutput(const std::string& path) {
  const int fd = openat(StartDirectory, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
  }
  return file;
}

void ReportUnwritable(const std::string& path) {
  OutputLost = true;
  std::fprintf(stderr, "huesmith-headless: cannot write %s\n", path.c_str());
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
  std::FILE* file = png.empty() ? nullptr : CreateOutput(path);
  if (file == nullptr) {
    ReportUnwritable(path);
    return;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (std::fclose(file) != 0 || !written) {
    ReportUnwritable(path);
  }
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
  std::FILE* file = CreateOutput(path);
  if (file == nullptr) {
    ReportUnwritable(path);
    return;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) {
    ReportUnwritable(path);
  }
}

// The status of a run whose key script cannot be read (or holds an unknown token).
constexpr int kUnreadableScriptStatus = 64;

[[noreturn]] void RefuseScript(const std::string& problem) {
  const std::string message = "huesmith-headless: " + problem + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::exit(kUnreadableScriptStatus);
}

// Ends the run for a script step that is not an item. The token is written
// byte for byte: it may hold any byte of the script.
[[noreturn]] void RefuseScriptStep(const ScriptSource& source, ScriptStep step, const std::string& badToken,
                                   int error) {
  if (step == ScriptStep::UnknownToken) RefuseScript("unknown key script token " + badToken);
  if (source.copyError != 0) RefuseScript(std::string("cannot keep the key script: ") + std::strerror(error));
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

// Reads the whole script once, keeping no item, so that an unknown token or
// a read error stops the program before anything runs; then makes ready to
// read it again for the run. Input that can be read again (a file, a
// seekable device) is read again; a pipe or a terminal is copied to an
// unnamed temporary file while it is checked, and the copy is run.
void CheckAndStartScript() {
  const off_t start = lseek(STDIN_FILENO, 0, SEEK_CUR);
  std::FILE* copy = nullptr;
  if (start < 0) {
    copy = std::tmpfile();
    if (copy == nullptr) RefuseScript(std::string("cannot keep the key script: ") + std::strerror(errno));
  }
  ReadScriptFrom(Script, STDIN_FILENO, copy != nullptr ? fileno(copy) : -1);
  std::string badToken;
  int error = 0;
  const ScriptStep step = CheckRestOfScript(Script, badToken, error);
  if (step != ScriptStep::End) RefuseScriptStep(Script, step, badToken, error);
  const int again = copy != nullptr ? fileno(copy) : STDIN_FILENO;
  if (lseek(again, copy != nullptr ? 0 : start, SEEK_SET) < 0) {
    RefuseScript(std::string("cannot read the key script: ") + std::strerror(errno));
  }
  ReadScriptFrom(Script, again, -1);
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

void StartDisplay() {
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
