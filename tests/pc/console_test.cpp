// The text console: where printed text lands, what the transcript shows,
// numbers, the first field of a line, and line input from scripted keys.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/display_headless.h"
#include "pc/console.h"
#include "pc/line_input.h"
#include "pc/vga.h"
#include "tests/test_support.h"

namespace {

// Fixture that starts each test from the reset program state with the transcript going to standard
// output, which is captured so that a test can check both the screen cells and the written text.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    // Set after the reset, so that the reset cannot undo it.
    TranscriptToStandardOutput = true;
    ::testing::internal::CaptureStdout();
  }
  void TearDown() override {
    // Fetching the captured text also ends the capture, so this may run just once per SetUp and is
    // skipped when the test has called Transcript().
    if (capturing_) {
      ::testing::internal::GetCapturedStdout();
    }
    ResetProgramState();
  }
  // Ends the capture as it returns the text, so a test calls it once, after its last output.
  std::string Transcript() {
    capturing_ = false;
    return ::testing::internal::GetCapturedStdout();
  }
  // The characters of row r from column c on, n of them.
  static std::string Row(int row, int column = 1, int count = kTextColumns) {
    std::string text;
    for (int c = column; c < column + count; ++c) {
      // Rows and columns count from 1 while the cells lie row by row from index 0: row 2, column 1
      // is cell 80.
      const std::size_t cell = static_cast<std::size_t>((row - 1) * kTextColumns + c - 1);
      text += static_cast<char>(TheConsole.TextScreen[cell].character);
    }
    return text;
  }
  static TextCell Cell(int row, int column) {
    return TheConsole.TextScreen[static_cast<std::size_t>((row - 1) * kTextColumns + column - 1)];
  }

 private:
  bool capturing_ = true;
};

// n distinct-looking characters, so that a misplaced one shows.
std::string Sample(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    // The letters repeat after 26, and a line of 80 is no multiple of that, so text shifted by a
    // whole line shows as well.
    text += static_cast<char>('a' + i % 26);
  }
  return text;
}

// One text printed on row 1 of a cleared screen. A text that does not fit the rest of its line
// moves down whole if a full line can hold it; a longer one starts where the cursor is and wraps.
struct PlacementCase {
  const char* name;
  int startColumn;
  std::size_t length;
  bool startsOnNextLine;
  int endRow, endColumn;
};

// From column 75 six columns are left: six characters fill them and the cursor goes on to row 2,
// column 1, while seven move down and end before column 8. Of 85 characters from column 10, 71
// fill row 1 and 14 go to row 2, which leaves column 15.
const PlacementCase kPlacement[] = {
    {"fits the rest of the line", 1, 10, false, 1, 11},
    {"fills the rest exactly", 75, 6, false, 2, 1},
    {"one too long moves down", 75, 7, true, 2, 8},
    {"whole line from column 1", 1, 80, false, 2, 1},
    {"whole line from column 2", 2, 80, true, 3, 1},
    {"longer than a line wraps in place", 10, 85, false, 2, 15},
    {"last column", 80, 1, false, 2, 1},
    {"empty", 40, 0, false, 1, 40},
};

TEST_F(ConsoleTest, PrintTextPlacesTextOnScreenAndInTheTranscript) {
  std::string transcript;
  for (const PlacementCase& c : kPlacement) {
    ClearScreen();
    SetCursor(1, c.startColumn);
    const std::string text = Sample(c.length);
    PrintText(text);
    EXPECT_EQ(TheConsole.CursorRow, c.endRow) << c.name;
    EXPECT_EQ(TheConsole.CursorColumn, c.endColumn) << c.name;
    // Walk the expected cells from the starting place.
    int row = c.startsOnNextLine ? 2 : 1, column = c.startsOnNextLine ? 1 : c.startColumn;
    // Moving down before the text writes a line break of its own to the transcript.
    std::string expected = c.startsOnNextLine ? "\n" : "";
    for (const char ch : text) {
      EXPECT_EQ(Cell(row, column).character, ch) << c.name << " row " << row << " column " << column;
      expected += ch;
      // The wrap comes as soon as the last column is filled, not with the next character, so an
      // exact fit also ends in a line break.
      if (++column > kTextColumns) {
        column = 1;
        ++row;
        expected += '\n';
      }
    }
    transcript += expected;
  }
  EXPECT_EQ(Transcript(), transcript);
}

// The full title line has already wrapped to row 2, so EndLine moves on to row 3. That is why two
// line breaks follow the title in the transcript.
TEST_F(ConsoleTest, TitleLineThenEndLineLeavesRowTwoEmpty) {
  SetTextColour(14, 4);
  PrintText(Sample(80));
  SetTextColour(7, 0);
  EndLine();
  PrintText("next");
  EXPECT_EQ(Row(1), Sample(80));
  // The background is in the high four bits and the text colour in the low four: 4 and 14 give
  // 0x4E.
  EXPECT_EQ(Cell(1, 80).attribute, 0x4E);
  EXPECT_EQ(Row(2), std::string(80, ' '));
  EXPECT_EQ(Row(3, 1, 4), "next");
  EXPECT_EQ(Transcript(), Sample(80) + "\n\nnext");
}

TEST_F(ConsoleTest, OutputBelowTheLastRowScrollsUpWithABlankRowInTheCurrentColours) {
  PrintText("first");
  SetCursor(2, 1);
  PrintText("second");
  SetCursor(25, 1);
  SetTextColour(14, 1);
  PrintText(Sample(80));  // fills row 25, the wrap scrolls
  EXPECT_EQ(TheConsole.CursorRow, 25);
  EXPECT_EQ(TheConsole.CursorColumn, 1);
  EXPECT_EQ(Row(1, 1, 6), "second");
  EXPECT_EQ(Row(24), Sample(80));
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(Cell(25, 1).attribute, 0x1E);

  EndLine();  // scrolls again
  EXPECT_EQ(Row(23), Sample(80));
  EXPECT_EQ(TheConsole.CursorRow, 25);
  // Moving the cursor writes nothing, so the texts from rows 1 and 2 stand side by side here.
  EXPECT_EQ(Transcript(), "firstsecond" + Sample(80) + "\n\n");
}

TEST_F(ConsoleTest, ClearScreenBlanksInTheCurrentColoursAndWritesNothing) {
  PrintText("something");
  SetTextColour(15, 2);
  ClearScreen();
  EXPECT_EQ(TheConsole.CursorRow, 1);
  EXPECT_EQ(TheConsole.CursorColumn, 1);
  for (const TextCell cell : TheConsole.TextScreen) {
    ASSERT_EQ(cell.character, ' ');
    ASSERT_EQ(cell.attribute, 0x2F);
  }
  EXPECT_EQ(Transcript(), "something");
}

TEST_F(ConsoleTest, PrintNumberPutsASignOrBlankBeforeAndABlankAfter) {
  struct Case {
    long long number;
    const char* text;
  };
  // LLONG_MIN has no positive counterpart in its type, so printing it by negating first would
  // overflow.
  const Case kCases[] = {{0, " 0 "}, {3, " 3 "}, {-5, "-5 "}, {1078, " 1078 "},
                         {LLONG_MIN, "-9223372036854775808 "}, {LLONG_MAX, " 9223372036854775807 "}};
  std::string expected;
  for (const Case& c : kCases) {
    ClearScreen();
    PrintNumber(c.number);
    EXPECT_EQ(Row(1, 1, static_cast<int>(std::string(c.text).size())), c.text);
    expected += c.text;
  }
  // Placed like a text: three characters do not fit in the last two columns.
  ClearScreen();
  SetCursor(1, 79);
  PrintNumber(7);
  EXPECT_EQ(Row(2, 1, 3), " 7 ");
  EXPECT_EQ(Transcript(), expected + "\n 7 ");
}

// Leading blanks, tabs and line feeds are skipped, but not a carriage return; trailing blanks
// stay. A quote counts just at the start of the field, and without a closing quote the field runs
// to the end of the line.
TEST(FirstFieldTest, TakesTheQuotedTextOrTheTextBeforeTheFirstComma) {
  struct Case {
    const char* line;
    const char* field;
  };
  const Case kCases[] = {
      {"", ""},
      {"OUT", "OUT"},
      {"  OUT", "OUT"},
      {"\t\n OUT", "OUT"},
      {"OUT  ", "OUT  "},
      {"a,b", "a"},
      {",b", ""},
      {"\"a,b\"c", "a,b"},
      {"  \"open", "open"},
      {"\"\"", ""},
      {"x\"y\"", "x\"y\""},
      {"\r OUT", "\r OUT"},
      {"   ", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FirstField(c.line), c.field) << "line [" << c.line << "]";
  }
}

void Type(const std::string& script) { TypeKeys(script); }

// Left erases like Backspace, both do nothing on an empty line, and Escape drops the whole line.
// The other special keys here are ignored.
TEST_F(ConsoleTest, ReadLineEditsAndReturnsTheFirstField) {
  struct Case {
    const char* keys;
    std::string result;
  };
  const Case kCases[] = {
      {"OUT\n", "OUT"},
      {"OUX{BS}T\n", "OUT"},
      {"OUX{LEFT}T\n", "OUT"},
      {"{BS}{LEFT}OUT\n", "OUT"},
      {"GARBAGE{ESC}OUT\n", "OUT"},
      {"O{F1}{UP}{DEL}U{HOME}T\n", "OUT"},
      {" \"a,b\" c\n", "a,b"},
      {"\n", ""},
  };
  for (const Case& c : kCases) {
    Type(c.keys);
    EXPECT_EQ(ReadLine("> "), c.result) << c.keys;
  }
}

TEST_F(ConsoleTest, ReadLineEchoesAndErasesOnScreenAndInTheTranscript) {
  struct Case {
    const char* keys;
    std::string result;
    std::string screen;  // row of the prompt, first 12 columns
    std::string transcript;
  };
  // A tab stays a tab in the result and the transcript but takes one blank cell on screen. Each
  // erased character writes backspace, blank, backspace, so Escape after "ab" writes that twice.
  const Case kCases[] = {
      {"ab\tx{BS}c\n", "ab\tc", "Name: ab c  ", "Name: ab\tx\b \bc\n"},
      {"ab{ESC}c\n", "c", "Name: c     ", "Name: ab\b \b\b \bc\n"},
      {"a{LEFT}{LEFT}{F2}\n", "", "Name:       ", "Name: a\b \b\n"},
  };
  std::string transcript;
  for (const Case& c : kCases) {
    ClearScreen();
    Type(c.keys);
    EXPECT_EQ(ReadLine("Name: "), c.result) << c.keys;
    EXPECT_EQ(Row(1, 1, 12), c.screen) << c.keys;
    EXPECT_EQ(TheConsole.CursorRow, 2) << c.keys;
    EXPECT_EQ(TheConsole.CursorColumn, 1) << c.keys;
    transcript += c.transcript;
  }
  EXPECT_EQ(Transcript(), transcript);
}

// "P" stands in column 78, so "b" fills column 80 and wraps. The first Backspace has to return to
// row 1 to erase it, and the third finds nothing left and spares the prompt. "cd" then wraps again
// before Enter adds its own line break.
TEST_F(ConsoleTest, ReadLineErasesBackOverALineWrap) {
  SetCursor(1, 78);
  Type("ab{BS}{BS}{BS}cd\n");
  EXPECT_EQ(ReadLine("P"), "cd");
  EXPECT_EQ(Row(1, 78, 3), "Pcd");
  EXPECT_EQ(Transcript(), "Pab\n\b \b\b \bcd\n\n");
}

TEST_F(ConsoleTest, ReadLineTakesAtMost255Characters) {
  Type(std::string(300, 'x') + "\n");
  EXPECT_EQ(ReadLine(""), std::string(255, 'x'));
  // After the limit Backspace still erases and typing goes on.
  Type(std::string(260, 'y') + "{BS}z\n");
  // Of the 260 typed, 255 are kept; Backspace leaves 254, which makes room for the "z".
  EXPECT_EQ(ReadLine(""), std::string(254, 'y') + "z");
}

}  // namespace
