// The headless program's key script: bytes turned into keys, screenshots and
// text dumps, one item at a time, in bounded memory whatever the script's size.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/key.h"

enum class ScriptItemKind { Key, Shot, Text };

struct ScriptItem {
  ScriptItemKind kind;
  Key key;           // for Key
  std::string path;  // for Shot and Text, relative to the starting directory
  std::size_t line = 0;  // the script's line it begins on, from 1 (0 for an item not read from a script)
};

// The longest token a script may hold, braces included: a {SHOT} or {TEXT}
// with a path as long as the host allows one. A longer one is unknown.
constexpr std::size_t kLongestToken = 4096 + 7;

// Where the bytes of a script come from: a file handle read block by block,
// or bytes in memory. Every byte read from the handle is also written to
// copyTo when that is set (to keep a script that cannot be read twice).
struct ScriptSource {
  int handle = -1;             // read from here when not -1
  std::string_view memory;     // else these bytes
  int copyTo = -1;             // a copy of the bytes read goes here when not -1
  int copyError = 0;           // the errno of a failed copy
  std::array<char, 65536> buffer{};
  const char* bytes = nullptr;  // the bytes at hand: [next, end) not taken yet
  std::size_t next = 0;
  std::size_t end = 0;
  bool drained = false;         // nothing more to read
  std::size_t line = 1;         // the script's line of the next byte
};

// Starts reading from a handle, or from bytes in memory (which must outlive
// the source), or from bytes in memory and then from a handle: the script's
// first bytes were read already (and must outlive the source).
void ReadScriptFrom(ScriptSource& source, int handle, int copyTo);
void ReadScriptFrom(ScriptSource& source, std::string_view bytes);
void ReadScriptFrom(ScriptSource& source, std::string_view first, int handle, int copyTo);

enum class ScriptStep {
  Item,          // item holds the next item
  End,           // the script has ended
  UnknownToken,  // badToken names it byte for byte (cut after kLongestToken bytes, then "...")
  ReadFailed,    // error holds the host's errno (of the read, or of the copy: copyError)
};

// Reads the next item of the script.
ScriptStep NextScriptItem(ScriptSource& source, ScriptItem& item, std::string& badToken, int& error);
// Reads on to the next screenshot or text item, keeping nothing of the keys
// before it: Item with it in item, End when the script has ended, else as
// NextScriptItem.
ScriptStep NextFileItem(ScriptSource& source, ScriptItem& item, std::string& badToken, int& error);
// Reads the rest of the script, keeping nothing: End when it holds no unknown
// token and could be read to its end, else as NextScriptItem.
ScriptStep CheckRestOfScript(ScriptSource& source, std::string& badToken, int& error);

// Turns the bytes of a whole key script into its items. Returns false and
// names the offending token in badToken when the script holds an unknown token.
bool ParseKeyScript(std::string_view bytes, std::vector<ScriptItem>& items, std::string& badToken);
