// The host's own options, answered before the program starts: "--help" and
// "-h" print a usage summary, "--version" the name and version. Neither opens
// the display or reads a picture or a key.
#pragma once
#include <optional>
#include <span>
#include <string>

// When a word is one of the host's options (the first one found counts),
// writes its answer to standard output and gives the exit status: 0, or 1
// when standard output cannot be written. Gives nothing otherwise.
std::optional<int> AnswerHostOptions(std::span<const std::string> words);
