// The headless key script: bytes and tokens turned into keys, screenshots
// and text dumps, and the tokens it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "host/key_script.h"

namespace {

// Tests the key script reader in two forms: ParseKeyScript on a whole string, and a ScriptSource
// that is started with ReadScriptFrom and then drained by NextScriptItem or CheckRestOfScript.
// Expected keys are built with K, and items are compared as the text Describe gives, so a mismatch
// prints readable lines. The stream test takes ParseKeyScript's items as its reference, so it
// relies on the table tests of that function. The static sources are used again from case to case,
// which works only because ReadScriptFrom comes first each time.
ScriptItem K(uint8_t character, uint8_t scanCode = 0) {
  return ScriptItem{ScriptItemKind::Key, Key{character, scanCode}, {}};
}

// Only the fields that matter for the kind are shown, so a stray path in a Key item would go
// unnoticed. K(0, 64) becomes "key 0/64", and the brackets around a path make spaces at its ends
// visible.
std::string Describe(const ScriptItem& item) {
  switch (item.kind) {
    case ScriptItemKind::Key:
      return "key " + std::to_string(item.key.character) + "/" + std::to_string(item.key.scanCode);
    case ScriptItemKind::Shot:
      return "shot [" + item.path + "]";
    case ScriptItemKind::Text:
      return "text [" + item.path + "]";
  }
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
  // A line end gives one Enter (13) whether it is "\n" or "\r\n", and a closing brace outside a
  // token is an ordinary key. Extended keys have character 0 and a scan code; the codes jump from
  // 68 for F10 to 133 for F11.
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
    // Both results start out dirty, so the checks below also prove that ParseKeyScript clears what
    // an earlier call left.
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
  // Names match exactly, in case and spacing. A token runs from its opening brace to the next
  // closing one, so "{{ESC}" is named whole, and an unclosed token is named up to the end of the
  // script.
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

// The items a script gives when read from a handle in blocks, through a
// pipe that a writer fills in pieces (so tokens straddle every boundary).
std::vector<std::string> ReadThroughPipe(const std::string& script, std::size_t piece, std::string& copied,
                                         ScriptStep& last, std::string& bad) {
  int ends[2];
  int copyEnds[2];
  EXPECT_EQ(pipe(ends), 0);
  EXPECT_EQ(pipe(copyEnds), 0);
  // The writer needs its own thread: a pipe holds a limited amount, so writing a long script
  // before anyone reads would block for good.
  std::thread writer([&] {
    for (std::size_t at = 0; at < script.size(); at += piece) {
      const std::string_view part = std::string_view(script).substr(at, piece);
      EXPECT_EQ(write(ends[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
    }
    // Closing this end is what gives the reader its end of file; otherwise the item loop would
    // wait forever.
    close(ends[1]);
  });
  // Drains the copy while the script is being read, since a full copy pipe would stall the reader.
  // The caller's string belongs to this thread until the join.
  std::thread keeper([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(copyEnds[0], buffer, sizeof buffer)) > 0;) copied.append(buffer, static_cast<std::size_t>(n));
  });
  static ScriptSource source;
  ReadScriptFrom(source, ends[0], copyEnds[1]);
  std::vector<std::string> items;
  ScriptItem item{};
  int error = 0;
  while ((last = NextScriptItem(source, item, bad, error)) == ScriptStep::Item) items.push_back(Describe(item));
  writer.join();
  // Must come before joining the keeper, whose loop ends only when the copy pipe has no writer
  // left.
  close(copyEnds[1]);
  keeper.join();
  close(ends[0]);
  close(copyEnds[0]);
  return items;
}

TEST(KeyScriptTest, AStreamGivesTheSameItemsAndCopiesEveryByte) {
  std::string script;
  // Comes to about 119,000 bytes, so even the largest piece size below needs two writes.
  for (int i = 0; i < 3000; ++i) script += "ab{F5}\r\n{SHOT dir/shot " + std::to_string(i) + ".png}{LBRACE}";
  std::vector<ScriptItem> whole;
  std::string bad;
  ASSERT_TRUE(ParseKeyScript(script, whole, bad));
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{100000}}) {
    SCOPED_TRACE(piece);
    std::string copied;
    ScriptStep last{};
    const std::vector<std::string> items = ReadThroughPipe(script, piece, copied, last, bad);
    EXPECT_EQ(last, ScriptStep::End);
    EXPECT_EQ(items, Describe(whole));
    EXPECT_EQ(copied, script);
  }
}

// The check reads everything and keeps nothing; it stops at the first
// unknown token, and a token longer than any known one is unknown without
// being kept whole.
TEST(KeyScriptTest, TheCheckFindsTheFirstUnknownTokenAnywhere) {
  struct Case {
    std::string script;
    ScriptStep step;
    std::string bad;
  };
  // "{SHOT " and "}" take 7 characters, so a path of kLongestToken - 7 makes a token of exactly
  // the longest length, which passes. The full path goes over it and is named by its first
  // kLongestToken characters and "...".
  const std::string longPath(kLongestToken, 'p');
  const Case kCases[] = {
      {std::string(200000, 'x') + "{F1}{SHOT a.png}\n", ScriptStep::End, ""},
      {std::string(70000, 'x') + "{F1}{NOPE}{ALSO}", ScriptStep::UnknownToken, "{NOPE}"},
      {std::string(65535, 'x') + "{F13}", ScriptStep::UnknownToken, "{F13}"},
      {"{SHOT " + longPath.substr(0, kLongestToken - 7) + "}", ScriptStep::End, ""},
      {"{SHOT " + longPath + "}", ScriptStep::UnknownToken, ("{SHOT " + longPath).substr(0, kLongestToken) + "..."},
      {"x{ENTER", ScriptStep::UnknownToken, "{ENTER"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.script.substr(0, 20) + "... of " + std::to_string(c.script.size()));
    static ScriptSource source;
    ReadScriptFrom(source, c.script);
    std::string bad;
    int error = 0;
    EXPECT_EQ(CheckRestOfScript(source, bad, error), c.step);
    EXPECT_EQ(bad, c.bad);
  }
}

TEST(KeyScriptTest, AReadFailureIsNamedWithItsError) {
  static ScriptSource source;
  // -5 can never be an open descriptor, so the first read fails with EBADF.
  ReadScriptFrom(source, -5, -1);
  std::string bad;
  int error = 0;
  ScriptItem item{};
  EXPECT_EQ(NextScriptItem(source, item, bad, error), ScriptStep::ReadFailed);
  EXPECT_EQ(error, EBADF);
  // A copy that cannot be kept fails the reading as well.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Three bytes fit in the pipe, so no writer thread is needed here.
  ASSERT_EQ(write(ends[1], "abc", 3), 3);
  close(ends[1]);
  ReadScriptFrom(source, ends[0], -7);
  EXPECT_EQ(CheckRestOfScript(source, bad, error), ScriptStep::ReadFailed);
  // The step is the same as for a failed read; copyError is what shows that the copy failed, not
  // the script's own handle.
  EXPECT_EQ(source.copyError, EBADF);
  close(ends[0]);
}

}  // namespace
