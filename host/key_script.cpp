// The headless program's key script: bytes of standard input turned into keys,
// screenshots and text dumps.
#include "host/key_script.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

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
      item = ScriptItem{ScriptItemKind::Key, named.key, {}};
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
    if (name.starts_with(token.prefix) && name.size() > token.prefix.size()) {
      item = ScriptItem{token.kind, Key{0, 0}, std::string(name.substr(token.prefix.size()))};
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseKeyScript(std::string_view bytes, std::vector<ScriptItem>& items, std::string& badToken) {
  items.clear();
  badToken.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char byte = bytes[at];
    if (byte == '\r') {
      ++at;
    } else if (byte == '\n') {
      items.push_back(ScriptItem{ScriptItemKind::Key, Key{13, 0}, {}});
      ++at;
    } else if (byte == '{') {
      const std::size_t close = bytes.find('}', at + 1);
      if (close == std::string_view::npos) {
        badToken = std::string(bytes.substr(at));
        return false;
      }
      ScriptItem item{};
      if (!ParseToken(bytes.substr(at + 1, close - at - 1), item)) {
        badToken = std::string(bytes.substr(at, close - at + 1));
        return false;
      }
      items.push_back(std::move(item));
      at = close + 1;
    } else {
      items.push_back(ScriptItem{ScriptItemKind::Key, Key{static_cast<uint8_t>(byte), 0}, {}});
      ++at;
    }
  }
  return true;
}
