// The headless program's key script: keys, screenshots and text dumps, in order.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/key.h"

enum class ScriptItemKind { Key, Shot, Text };

struct ScriptItem {
  ScriptItemKind kind;
  Key key;           // for Key
  std::string path;  // for Shot and Text, relative to the starting directory
};

// Turns the bytes of a key script into its items. Returns false and names
// the offending token in badToken when the script holds an unknown token.
bool ParseKeyScript(std::string_view bytes, std::vector<ScriptItem>& items, std::string& badToken);
