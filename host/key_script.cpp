// The headless program's key script: bytes turned into keys, screenshots and
// text dumps one item at a time, from a handle read block by block or from memory.
#include "host/key_script.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// Turns script bytes into keys, screenshot requests and text dump requests. A ScriptSource holds
// all reading state and must be set up by ReadScriptFrom before anything is taken from it. Bytes
// come through NextByte, which serves what is in hand and then refills the buffer from the handle,
// and ReadToken gathers braced text for ParseToken to look up. NextScriptItem yields every item,
// while NextFileItem passes over keys and yields just the file items; both advance the same
// position and line count.
struct NamedKey {
  std::string_view name;
  Key key;
};

// Every key token and the key it types.
constexpr std::array<NamedKey, 28> kNamedKeys = {{
    {"ENTER", {13, 0}},
    {"ESC", {27, 0}},
    {"TAB", {9, 0}},
    {"SPACE", {32, 0}},
    {"BS", {8, 0}},
    {"LBRACE", {'{', 0}},
    {"UP", {0, ScanCode::kUp}},
    {"DOWN", {0, ScanCode::kDown}},
    {"LEFT", {0, ScanCode::kLeft}},
    {"RIGHT", {0, ScanCode::kRight}},
    {"DEL", {0, ScanCode::kDelete}},
    {"INS", {0, ScanCode::kInsert}},
    {"HOME", {0, ScanCode::kHome}},
    {"END", {0, ScanCode::kEnd}},
    {"PGUP", {0, ScanCode::kPageUp}},
    {"PGDN", {0, ScanCode::kPageDown}},
    {"F1", {0, ScanCode::kF1}},
    {"F2", {0, ScanCode::kF2}},
    {"F3", {0, ScanCode::kF3}},
    {"F4", {0, ScanCode::kF4}},
    {"F5", {0, ScanCode::kF5}},
    {"F6", {0, ScanCode::kF6}},
    {"F7", {0, ScanCode::kF7}},
    {"F8", {0, ScanCode::kF8}},
    {"F9", {0, ScanCode::kF9}},
    {"F10", {0, ScanCode::kF10}},
    {"F11", {0, ScanCode::kF11}},
    {"F12", {0, ScanCode::kF12}},
}};

// The item a token's text (between the braces) stands for, or false when unknown.
bool ParseToken(std::string_view name, ScriptItem& item) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) {
      // The line stays 0 here because ReadToken fills it in after a successful match.
      item = ScriptItem{ScriptItemKind::Key, named.key, {}, 0};
      return true;
    }
  }
  struct FileToken {
    std::string_view prefix;
    ScriptItemKind kind;
  };
  constexpr std::array<FileToken, 2> kFileTokens = {{{"SHOT ", ScriptItemKind::Shot},
                                                     {"TEXT ", ScriptItemKind::Text}}};
  for (const FileToken& token : kFileTokens) {
    // A prefix with nothing after it is refused, so "{SHOT }" is unknown while "{SHOT a}" gives
    // the text "a".
    if (name.starts_with(token.prefix) && name.size() > token.prefix.size()) {
      item = ScriptItem{token.kind, Key{0, 0}, std::string(name.substr(token.prefix.size())), 0};
      return true;
    }
  }
  return false;
}

// The byte the source takes next, counted into its lines.
int Take(ScriptSource& source) {
  const char byte = source.bytes[source.next++];
  if (byte == '\n') ++source.line;
  // The cast keeps byte 0xFF at 255; as a signed char it would become -1 and look like the end of
  // the script.
  return static_cast<unsigned char>(byte);
}

// The next byte of the script: 0..255, -1 at its end, -2 when reading failed.
int NextByte(ScriptSource& source, int& error) {
  if (source.next < source.end) return Take(source);
  if (source.drained) return -1;
  // With no handle, the bytes in memory are the whole script.
  if (source.handle == -1) {
    source.drained = true;
    return -1;
  }
  for (;;) {
    const ssize_t got = read(source.handle, source.buffer.data(), source.buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      return -2;
    }
    if (got == 0) {
      source.drained = true;
      return -1;
    }
    // The block is copied out in full before any of its bytes is handed on. Bytes given from
    // memory never pass here, so they are not copied.
    if (source.copyTo != -1) {
      // A write may take just part of the block: if 60 of 100 bytes go out, the next round writes
      // 40 from offset 60.
      for (ssize_t copied = 0; copied < got;) {
        const ssize_t put = write(source.copyTo, source.buffer.data() + copied, static_cast<std::size_t>(got - copied));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
          // A write of zero bytes sets no errno, so it is reported as a full disk. copyError stays
          // 0 when the read itself failed, which tells the two failures apart.
          source.copyError = put < 0 ? errno : ENOSPC;
          error = source.copyError;
          return -2;
        }
        copied += put;
      }
    }
    // The source may still point at the caller's memory, so it is switched to the buffer here.
    source.bytes = source.buffer.data();
    source.next = 0;
    source.end = static_cast<std::size_t>(got);
    return Take(source);
  }
}

// The rest of a token whose "{" has been read: everything up to the next
// "}", kept only as long as a token can be.
ScriptStep ReadToken(ScriptSource& source, ScriptItem& item, std::string& badToken, int& error) {
  // Taken before the loop, so a token that runs over a line break is reported at the line where it
  // began.
  const std::size_t line = source.line;
  std::string token = "{";
  for (;;) {
    const int inside = NextByte(source, error);
    if (inside == -2) return ScriptStep::ReadFailed;
    // A script ending inside a token is an error, not a normal end; badToken gets the part read so
    // far.
    if (inside == -1) {
      badToken = token;
      return ScriptStep::UnknownToken;
    }
    token += static_cast<char>(inside);
    if (inside == '}') break;
    // Checked after the closing brace, so a token of exactly kLongestToken characters, braces
    // included, is still accepted.
    if (token.size() == kLongestToken) {
      badToken = token + "...";
      return ScriptStep::UnknownToken;
    }
  }
  // Cuts off both braces: "{UP}" has 4 characters, and the 2 from index 1 are "UP".
  if (!ParseToken(std::string_view(token).substr(1, token.size() - 2), item)) {
    badToken = token;
    return ScriptStep::UnknownToken;
  }
  item.line = line;
  return ScriptStep::Item;
}

}  // namespace

void ReadScriptFrom(ScriptSource& source, int handle, int copyTo) {
  source.handle = handle;
  source.memory = {};
  source.copyTo = copyTo;
  source.copyError = 0;
  source.bytes = source.buffer.data();
  source.next = source.end = 0;
  source.drained = false;
  source.line = 1;
}

void ReadScriptFrom(ScriptSource& source, std::string_view bytes) { ReadScriptFrom(source, bytes, -1, -1); }

// The bytes in first are used in place, so they must stay alive until they have been consumed;
// reading then goes on from the handle. The plain setup runs first because it would otherwise
// reset the position set here.
void ReadScriptFrom(ScriptSource& source, std::string_view first, int handle, int copyTo) {
  ReadScriptFrom(source, handle, copyTo);
  source.memory = first;
  source.bytes = first.data();
  source.end = first.size();
}

ScriptStep NextScriptItem(ScriptSource& source, ScriptItem& item, std::string& badToken, int& error) {
  for (;;) {
    // Noted before the byte is taken, since taking a line break already moves the count to the
    // next line.
    const std::size_t line = source.line;
    const int byte = NextByte(source, error);
    if (byte == -1) return ScriptStep::End;
    if (byte == -2) return ScriptStep::ReadFailed;
    // Dropped so that a CR LF pair types Enter once.
    if (byte == '\r') continue;
    if (byte == '\n') {
      item = ScriptItem{ScriptItemKind::Key, Key{13, 0}, {}, line};
      return ScriptStep::Item;
    }
    if (byte != '{') {
      item = ScriptItem{ScriptItemKind::Key, Key{static_cast<uint8_t>(byte), 0}, {}, line};
      return ScriptStep::Item;
    }
    return ReadToken(source, item, badToken, error);
  }
}

ScriptStep NextFileItem(ScriptSource& source, ScriptItem& item, std::string& badToken, int& error) {
  for (;;) {
    // Outside tokens every byte is a key as it stands: only braces matter,
    // and line breaks for the count.
    const char* from = source.bytes + source.next;
    const void* brace = std::memchr(from, '{', source.end - source.next);
    const std::size_t skipped = brace != nullptr ? static_cast<std::size_t>(static_cast<const char*>(brace) - from)
                                                 : source.end - source.next;
    // The skipped bytes bypass Take, so their line breaks must be counted here.
    source.line += static_cast<std::size_t>(std::count(from, from + skipped, '\n'));
    source.next += skipped;
    const int byte = NextByte(source, error);
    if (byte == -1) return ScriptStep::End;
    if (byte == -2) return ScriptStep::ReadFailed;
    // When the block held no brace, NextByte loaded a new one and took its first byte, which may
    // be any character; the search then resumes after it.
    if (byte != '{') continue;
    const ScriptStep step = ReadToken(source, item, badToken, error);
    // Key tokens are still checked for a known name, but a good one is passed over.
    if (step != ScriptStep::Item || item.kind != ScriptItemKind::Key) return step;
  }
}

// Uses up the source to its end, or to the first bad token or failed read, without acting on the
// items. End means that every remaining token was known.
ScriptStep CheckRestOfScript(ScriptSource& source, std::string& badToken, int& error) {
  ScriptItem item{};
  ScriptStep step;
  while ((step = NextFileItem(source, item, badToken, error)) == ScriptStep::Item) {
  }
  return step;
}

// On failure, items keeps what was parsed before the bad token. "A{UP}" followed by a line break
// gives three items: A, the up arrow and Enter.
bool ParseKeyScript(std::string_view bytes, std::vector<ScriptItem>& items, std::string& badToken) {
  items.clear();
  badToken.clear();
  ScriptSource source;
  ReadScriptFrom(source, bytes);
  ScriptItem item{};
  int error = 0;
  for (;;) {
    switch (NextScriptItem(source, item, badToken, error)) {
      case ScriptStep::Item:
        items.push_back(std::move(item));
        break;
      case ScriptStep::End:
        return true;
      case ScriptStep::UnknownToken:
      case ScriptStep::ReadFailed:
        return false;
    }
  }
}
