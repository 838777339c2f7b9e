// The answers to "--help", "-h" and "--version", with the program's name as
// the display it is linked with gives it.
#include "app/host_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "host/display.h"

namespace {

constexpr std::string_view kVersion = HUESMITH_VERSION;

// The input text follows the closing bracket directly, so it has to bring its own leading blank;
// the keys text begins on a fresh line.
std::string UsageText() {
  const std::string program(kHostUsage.program);
  return "Usage: " + program + " [-crazy] [PICTURE.BMP ...]" + std::string(kHostUsage.input) +
         "\n"
         "Converts 8-bit BMP pictures to the Quake palette, for textures and skins.\n" +
         std::string(kHostUsage.keys) +
         "\n"
         "\n"
         "Words ending in .BMP (any case) name pictures, with or without a folder;\n"
         "without one, every *.BMP file of the current folder is taken. Other words\n"
         "are ignored.\n"
         "\n"
         "  -crazy      accept pictures larger than 320x200\n"
         "  -h, --help  print this summary and exit\n"
         "  --version   print the name and version and exit\n"
         "\n"
         "See " +
         program + "(1) for the keys, the output names and the exit statuses.\n";
}

std::string VersionText() {
  return std::string(kHostUsage.program) + " " + std::string(kVersion) +
         "\n"
         "Copyright (c) The HUESMITH authors. MIT License.\n";
}

int WriteAnswer(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // fwrite may only fill the buffer, so a full disk can first show at the flush. The flush stands
  // first in the test so that it runs even after a short write.
  if (std::fflush(stdout) == 0 && written) return 0;
  // Kept before fprintf, which may change errno itself.
  const int error = errno;
  // The name is printed by its length, so it needs no closing zero; the precision has to be an
  // int.
  std::fprintf(stderr, "%.*s: cannot write to standard output: %s\n", static_cast<int>(kHostUsage.program.size()),
               kHostUsage.program.data(), std::strerror(error));
  return 1;
}

}  // namespace

// The comparison is exact, so "--HELP" is passed over. Words ahead of an option do not hide it:
// "A.BMP --version" gives the version.
std::optional<int> AnswerHostOptions(std::span<const std::string> words) {
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") return WriteAnswer(UsageText());
    if (word == "--version") return WriteAnswer(VersionText());
  }
  return std::nullopt;
}
