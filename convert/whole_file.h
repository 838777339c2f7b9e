// Files written whole or not at all: the bytes go to an unnamed file in the
// target folder, which gets its name only when every byte is written. A
// failure, a full disk or a signal leaves no partial file under the name.
#pragma once
#include <cstdint>
#include <span>
#include <string>

enum class WholeFileMode {
  NewName,   // the name must not exist yet; an existing one is never touched
  Replace,   // an existing file of that name is replaced in one step
};

enum class WholeFileOutcome { Written, NameExists, Failed };

struct WholeFileResult {
  WholeFileOutcome outcome = WholeFileOutcome::Failed;
  std::string problem;  // Failed: the system's reason, e.g. "No space left on device"
};

// Writes bytes as the file name (no folder part) inside the folder open as
// folderFd. On NameExists and Failed nothing new stands under any name.
WholeFileResult WriteWholeFile(int folderFd, const std::string& name, std::span<const uint8_t> bytes,
                               WholeFileMode mode);
