// The headless key script: bytes and tokens turned into keys, screenshots
// and text dumps, and the tokens it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/key_script.h"

namespace {

// Runs ParseKeyScript over two tables of scripts: one compares the parsed items in order, the
// other the token named on refusal. Expected keys are built with K, where plain characters carry
// scan code 0 and cursor, editing and function keys carry character 0. Both sides pass through
// Describe, so a mismatch prints as readable text.
ScriptItem K(uint8_t character, uint8_t scanCode = 0) {
  return ScriptItem{ScriptItemKind::Key, Key{character, scanCode}, {}};
}

// Prints the fields that matter for the kind, so a path left in a key item would go unnoticed by
// the comparison.
std::string Describe(const ScriptItem& item) {
  switch (item.kind) {
    case ScriptItemKind::Key:
      return "key " + std::to_string(item.key.character) + "/" + std::to_string(item.key.scanCode);
    case ScriptItemKind::Shot:
      return "shot [" + item.path + "]";
    case ScriptItemKind::Text:
      return "text [" + item.path + "]";
  }
  // Reached when kind holds a value outside the three enumerators.
  return "?";
}

std::vector<std::string> Describe(const std::vector<ScriptItem>& items) {
  std::vector<std::string> lines;
  for (const ScriptItem& item : items) {
    lines.push_back(Describe(item));
  }
  return lines;
}

TEST(KeyScriptTest, BytesAndTokensBecomeItemsInOrder) {
  struct Case {
    std::string script;
    std::vector<ScriptItem> items;
  };
  // A bare line feed and a carriage return plus line feed each give one key 13, and a closing
  // brace outside a token is an ordinary key.
  const Case kCases[] = {
      {"", {}},
      {"aZ 9", {K('a'), K('Z'), K(' '), K('9')}},
      {"x\ny\r\n", {K('x'), K(13), K('y'), K(13)}},
      {"\t}", {K(9), K('}')}},
      {"{ENTER}{ESC}{TAB}{SPACE}{BS}{LBRACE}", {K(13), K(27), K(9), K(32), K(8), K('{')}},
      {"{UP}{DOWN}{LEFT}{RIGHT}", {K(0, 72), K(0, 80), K(0, 75), K(0, 77)}},
      {"{DEL}{INS}{HOME}{END}{PGUP}{PGDN}", {K(0, 83), K(0, 82), K(0, 71), K(0, 79), K(0, 73), K(0, 81)}},
      {"{F1}{F2}{F3}{F4}{F5}{F6}{F7}{F8}{F9}{F10}{F11}{F12}",
       {K(0, 59), K(0, 60), K(0, 61), K(0, 62), K(0, 63), K(0, 64), K(0, 65), K(0, 66), K(0, 67),
        K(0, 68), K(0, 133), K(0, 134)}},
      {"A{SHOT out/a b.png}{TEXT t.txt}\n",
       {K('A'), ScriptItem{ScriptItemKind::Shot, {}, "out/a b.png"},
        ScriptItem{ScriptItemKind::Text, {}, "t.txt"}, K(13)}},
      {std::string("\xE9\x7F", 2), {K(0xE9), K(0x7F)}},
  };
  for (const Case& c : kCases) {
    // Both outputs start with leftovers, so a pass proves that a successful parse replaces the
    // items and empties the bad token.
    std::vector<ScriptItem> items{K('?')};
    std::string bad = "stale";
    ASSERT_TRUE(ParseKeyScript(c.script, items, bad)) << c.script << " refused at " << bad;
    EXPECT_EQ(Describe(items), Describe(c.items)) << c.script;
    EXPECT_EQ(bad, "");
  }
}

TEST(KeyScriptTest, UnknownOrUnclosedTokensAreNamed) {
  struct Case {
    const char* script;
    const char* bad;
  };
  // The named token runs from its opening brace to the first closing brace, or to the end of the
  // script: "ok{ENTER" yields "{ENTER". Names must match exactly in case and spacing.
  const Case kCases[] = {
      {"{FOO}", "{FOO}"},
      {"ab\n{enter}", "{enter}"},
      {"{}", "{}"},
      {"{F13}", "{F13}"},
      {"{F0}", "{F0}"},
      {"{ F1}", "{ F1}"},
      {"{SHOT}", "{SHOT}"},
      {"{SHOT }", "{SHOT }"},
      {"{TEXTfile}", "{TEXTfile}"},
      {"ok{ENTER", "{ENTER"},
      {"{ENTER}{{ESC}", "{{ESC}"},
      {"{ESC}{", "{"},
  };
  for (const Case& c : kCases) {
    std::vector<ScriptItem> items;
    std::string bad;
    EXPECT_FALSE(ParseKeyScript(c.script, items, bad)) << c.script;
    EXPECT_EQ(bad, c.bad) << c.script;
  }
}

}  // namespace
