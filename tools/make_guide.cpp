// Writes HUESMITH.TXT, the plain-text user's guide that the help screen
// points to, from the guide sections of the README, so that the two can never
// say different things. Run by the build whenever the README changes.
//
//   huesmith-guide README.md HUESMITH.TXT VERSION
//
// The guide is every section from the README's first "##" heading on, except
// a section whose heading is followed by the line <!-- not in HUESMITH.TXT -->
// (it is left out with its subsections). The text is plain ASCII, lines of at
// most 78 characters: paragraphs and lists are wrapped, tables are set in
// columns, code is kept as it stands (a long shell line is continued with a
// backslash). A character that has no plain form stops the build with its
// place in the README, rather than reaching the file as something else.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kWidth = 78;
constexpr std::string_view kLeaveOut = "<!-- not in HUESMITH.TXT -->";
constexpr std::string_view kCodeIndent = "    ";

// Where the README line being read stands, for the messages.
std::string SourceName;
std::size_t SourceLine = 0;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "%s:%zu: %s\n", SourceName.c_str(), SourceLine, message.c_str());
  std::exit(1);
}

// Plain ASCII for the typographic characters the README uses; every other
// character outside ASCII is refused.
struct PlainForm {
  std::string_view utf8;
  std::string_view ascii;
};
constexpr PlainForm kPlainForms[] = {
    {"\u2014", "-"},  {"\u2013", "-"},  {"\u2212", "-"},  {"\u2026", "..."}, {"\u2018", "'"},
    {"\u2019", "'"},  {"\u201C", "\""}, {"\u201D", "\""}, {"\u00A0", " "},   {"\u2192", "->"},
    {"\u2190", "<-"}, {"\u2264", "<="}, {"\u2265", ">="}, {"\u00B1", "+/-"}, {"\u00B7", "-"},
};

std::string ToAscii(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '\t') {
      out += ' ';
      ++i;
      continue;
    }
    if (byte < 0x80) {
      if (byte < 0x20) Fail("a control character has no place in HUESMITH.TXT");
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    const PlainForm* form = nullptr;
    for (const PlainForm& candidate : kPlainForms) {
      if (text.substr(i).starts_with(candidate.utf8)) form = &candidate;
    }
    if (form == nullptr) {
      std::size_t length = 1;
      while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
      Fail("\"" + std::string(text.substr(i, length)) +
           "\" has no plain ASCII form for HUESMITH.TXT; add one to tools/make_guide.cpp or write it plainly");
    }
    out += form->ascii;
    i += form->utf8.size();
  }
  return out;
}

// HTML tags the README may carry for its rendering; they vanish in plain text.
bool IsHtmlTag(std::string_view tag) {
  constexpr std::string_view kTags[] = {"img", "br",  "a",   "b", "i",   "em",   "strong",  "code",
                                        "kbd", "sup", "sub", "p", "div", "span", "details", "summary"};
  std::string_view name = tag.substr(tag.starts_with("</") ? 2 : 1);
  name = name.substr(0, name.find_first_of(" />"));
  return std::find(std::begin(kTags), std::end(kTags), name) != std::end(kTags);
}

// Inline markup outside code spans: emphasis marks, links and HTML tags go,
// backslash escapes give their character.
std::string PlainInline(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && std::ispunct(static_cast<unsigned char>(text[i + 1]))) {
      out += text[++i];
    } else if ((c == '*' || c == '_') && i + 1 < text.size() && text[i + 1] == c) {
      ++i;  // strong emphasis
    } else if (c == '*' && (i + 1 < text.size() && text[i + 1] != ' ') &&
               text.find('*', i + 1) != std::string_view::npos) {
      // emphasis: dropped with its closing mark, which follows a non-blank
    } else if (c == '!' && i + 1 < text.size() && text[i + 1] == '[') {
      // an image's alt text stays, as the link's text below
    } else if (c == '[') {
      const std::size_t close = text.find("](", i);
      const std::size_t end = close == std::string_view::npos ? close : text.find(')', close);
      if (end == std::string_view::npos) {
        out += c;
      } else {
        out += PlainInline(text.substr(i + 1, close - i - 1));
        i = end;
      }
    } else if (c == '<' && text.find('>', i) != std::string_view::npos &&
               IsHtmlTag(text.substr(i, text.find('>', i) - i + 1))) {
      i = text.find('>', i);
    } else {
      out += c;
    }
  }
  return out;
}

// Stands for a blank inside a short code span until the lines are written,
// so that wrapping never breaks a message or a command apart.
constexpr char kFixedBlank = '\x01';
constexpr std::size_t kLongestFixedSpan = 40;

// A code span as plain text: its content as it stands, in double quotes when
// it holds a blank or no letter or digit (so that "Error: # 61  in Area # 84"
// or ">" stand out from the sentence around them).
std::string CodeSpan(std::string_view code) {
  std::string plain = ToAscii(code);
  const bool hasBlank = plain.find(' ') != std::string::npos;
  const bool hasAlnum =
      std::any_of(plain.begin(), plain.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  if (hasBlank && plain.size() <= kLongestFixedSpan) std::replace(plain.begin(), plain.end(), ' ', kFixedBlank);
  return hasBlank || !hasAlnum ? "\"" + plain + "\"" : plain;
}

// A line of Markdown text as plain text: code spans keep their content as it
// stands, everything else loses its markup.
std::string Inline(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t tick = text.find('`', i);
    std::size_t run = 1;
    while (tick != std::string_view::npos && tick + run < text.size() && text[tick + run] == '`') ++run;
    const std::size_t close = tick == std::string_view::npos ? tick : text.find(std::string(run, '`'), tick + run);
    if (close == std::string_view::npos) {
      out += ToAscii(PlainInline(text.substr(i)));
      break;
    }
    out += ToAscii(PlainInline(text.substr(i, tick - i)));
    std::string_view code = text.substr(tick + run, close - tick - run);
    if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ') code = code.substr(1, code.size() - 2);
    out += CodeSpan(code);
    i = close + run;
  }
  return out;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The words wrapped into lines of at most kWidth characters: the first line
// starts with first, the others with rest.
std::vector<std::string> Wrap(const std::vector<std::string>& words, const std::string& first,
                              const std::string& rest) {
  std::vector<std::string> lines;
  std::string line = first;
  bool lineHasWords = false;
  for (const std::string& word : words) {
    if (lineHasWords && line.size() + 1 + word.size() > kWidth) {
      lines.push_back(line);
      line = rest;
      lineHasWords = false;
    }
    line += (lineHasWords ? " " : "") + word;
    lineHasWords = true;
    // A word longer than a whole line (a long link, say) is cut where the line ends.
    while (line.size() > kWidth) {
      lines.push_back(line.substr(0, kWidth));
      line = rest + line.substr(kWidth);
    }
  }
  if (lineHasWords) lines.push_back(line);
  return lines;
}

// One line of code, broken at blanks outside quotes into shell continuation
// lines where it is too long.
std::vector<std::string> CodeLines(const std::string& code) {
  std::vector<std::string> lines;
  std::string line = std::string(kCodeIndent) + code;
  const std::string continued = std::string(kCodeIndent) + "    ";
  while (line.size() > kWidth) {
    std::size_t cut = std::string::npos;
    char quote = 0;
    for (std::size_t i = kCodeIndent.size(); i + 2 <= kWidth && i < line.size(); ++i) {
      const char c = line[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == ' ' && i > continued.size() && line[i - 1] != ' ') {
        cut = i;
      }
    }
    if (cut == std::string::npos) Fail("a code line too long for HUESMITH.TXT, with no blank to break it at");
    lines.push_back(line.substr(0, cut) + " \\");
    line = continued + line.substr(line.find_first_not_of(' ', cut));
  }
  lines.push_back(line);
  return lines;
}

std::vector<std::string> TableCells(std::string_view row) {
  std::string_view inner = row.substr(row.find('|') + 1);
  if (!inner.empty() && inner.back() == '|') inner.remove_suffix(1);
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (inner[i] == '|') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += inner[i];
    }
  }
  cells.push_back(cell);
  for (std::string& c : cells) c = Inline(c);
  return cells;
}

bool IsDelimiterRow(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& cell) {
    return cell.find_first_not_of(" :-") == std::string::npos && cell.find('-') != std::string::npos;
  });
}

// A table in columns: every column but the last as wide as its widest cell,
// the last wrapped into the rest of the line, a dashed line under the header.
// When that leaves the last column too little room, each row's other cells
// stand on a line of their own with the last cell indented below them.
std::vector<std::string> TableLines(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::vector<std::string>> table;
  std::size_t columns = 0;
  for (const auto& row : rows) {
    if (IsDelimiterRow(row)) continue;
    table.push_back(row);
    columns = std::max(columns, row.size());
  }
  std::vector<std::size_t> widths(columns, 0);
  for (auto& row : table) {
    row.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) {
      std::string joined;
      for (const std::string& word : Words(row[c])) joined += (joined.empty() ? "" : " ") + word;
      row[c] = joined;
      widths[c] = std::max(widths[c], row[c].size());
    }
  }
  std::size_t lead = 0;
  for (std::size_t c = 0; c + 1 < columns; ++c) lead += widths[c] + 2;
  const bool stacked = lead + 30 > kWidth;
  std::vector<std::string> lines;
  for (std::size_t r = 0; r < table.size(); ++r) {
    const std::vector<std::string>& row = table[r];
    std::vector<std::string> lastCell = Words(row[columns - 1]);
    if (stacked) {
      std::vector<std::string> others;
      for (std::size_t c = 0; c + 1 < columns; ++c) {
        for (std::string& word : Words(row[c])) others.push_back(std::move(word));
      }
      for (const std::string& line : Wrap(others, "", "")) lines.push_back(line);
      for (const std::string& line : Wrap(lastCell, "    ", "    ")) lines.push_back(line);
    } else {
      std::string head;
      for (std::size_t c = 0; c + 1 < columns; ++c) head += row[c] + std::string(widths[c] + 2 - row[c].size(), ' ');
      std::vector<std::string> wrapped = Wrap(lastCell, head, std::string(lead, ' '));
      if (wrapped.empty()) wrapped.push_back(head);
      for (std::string& line : wrapped) {
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
      }
    }
    if (r == 0 && table.size() > 1 && !stacked) {
      std::string rule;
      for (std::size_t c = 0; c + 1 < columns; ++c) rule += std::string(widths[c], '-') + "  ";
      rule += std::string(std::min(widths[columns - 1], kWidth - lead), '-');
      lines.push_back(rule);
    }
  }
  return lines;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::size_t Indentation(std::string_view line) {
  const std::size_t at = line.find_first_not_of(' ');
  return at == std::string_view::npos ? line.size() : at;
}

// The heading level of a line ("## Errors" is 2), or 0.
std::size_t HeadingLevel(std::string_view line) {
  const std::size_t hashes = line.find_first_not_of('#');
  if (hashes == 0 || hashes > 6 || hashes == std::string_view::npos || line[hashes] != ' ') return 0;
  return hashes;
}

// The length of a list item's indentation and marker ("- ", "* ", "12. "), or 0.
std::size_t ListMarker(std::string_view line) {
  const std::size_t at = Indentation(line);
  const std::string_view rest = line.substr(at);
  if (rest.size() > 1 && (rest[0] == '-' || rest[0] == '*' || rest[0] == '+') && rest[1] == ' ') return at + 2;
  const std::size_t digits = rest.find_first_not_of("0123456789");
  if (digits > 0 && digits != std::string_view::npos && rest.size() > digits + 1 && rest[digits] == '.' &&
      rest[digits + 1] == ' ') {
    return at + digits + 2;
  }
  return 0;
}

bool OpensFence(std::string_view line) { return line.substr(Indentation(line)).starts_with("```"); }

// The README's lines with HTML comments taken out (a comment alone on its
// line leaves an empty line); the leave-out mark is kept, being the signal.
std::vector<std::string> ReadmeLines(std::istream& in) {
  std::vector<std::string> lines;
  bool inComment = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == kLeaveOut) {
      lines.push_back(line);
      continue;
    }
    std::string kept;
    for (std::size_t i = 0; i < line.size();) {
      if (inComment) {
        const std::size_t end = line.find("-->", i);
        if (end == std::string::npos) break;
        inComment = false;
        i = end + 3;
      } else {
        const std::size_t start = line.find("<!--", i);
        kept += line.substr(i, start == std::string::npos ? std::string::npos : start - i);
        if (start == std::string::npos) break;
        inComment = true;
        i = start + 4;
      }
    }
    lines.push_back(kept);
  }
  return lines;
}

enum class Block { None, Paragraph, ListItem, Code, Table };

// The guide as it is being written, and the README block being gathered.
struct Guide {
  std::vector<std::string> lines;
  Block block = Block::None;
  Block lastWritten = Block::None;
  std::vector<std::string> words;               // a paragraph's or list item's
  std::string itemStart;                        // a list item's indentation and marker
  std::vector<std::vector<std::string>> table;  // a table's rows of cells
  std::vector<std::string> code;                // code lines without their indentation
};
Guide Out;

void WriteLines(const std::vector<std::string>& lines, bool joinPrevious) {
  if (lines.empty()) return;
  if (!joinPrevious && !Out.lines.empty() && !Out.lines.back().empty()) Out.lines.emplace_back();
  for (const std::string& line : lines) Out.lines.push_back(line);
}

// Writes the block gathered so far and starts with none.
void EndBlock() {
  std::vector<std::string> lines;
  switch (Out.block) {
    case Block::None:
      return;
    case Block::Paragraph:
      lines = Wrap(Out.words, "", "");
      break;
    case Block::ListItem:
      lines = Wrap(Out.words, Out.itemStart, std::string(Out.itemStart.size(), ' '));
      break;
    case Block::Code:
      while (!Out.code.empty() && IsBlank(Out.code.back())) Out.code.pop_back();
      for (const std::string& line : Out.code) {
        if (IsBlank(line)) {
          lines.emplace_back();
        } else {
          for (std::string& piece : CodeLines(ToAscii(line))) lines.push_back(std::move(piece));
        }
      }
      break;
    case Block::Table:
      lines = TableLines(Out.table);
      break;
  }
  // The items of one list stand on consecutive lines.
  WriteLines(lines, Out.block == Block::ListItem && Out.lastWritten == Block::ListItem);
  if (!lines.empty()) Out.lastWritten = Out.block;
  Out.block = Block::None;
  Out.words.clear();
  Out.table.clear();
  Out.code.clear();
}

void Start(Block block) {
  EndBlock();
  Out.block = block;
}

void AddWords(std::string_view text) {
  for (std::string& word : Words(Inline(text))) Out.words.push_back(std::move(word));
}

void WriteHeading(std::size_t level, std::string_view title) {
  EndBlock();
  const std::string plain = Inline(title);
  // Two empty lines before a heading, none between it and its underline.
  if (!Out.lines.empty()) Out.lines.insert(Out.lines.end(), Out.lines.back().empty() ? 1 : 2, "");
  Out.lines.push_back(plain);
  Out.lines.push_back(std::string(plain.size(), level <= 2 ? '=' : '-'));
  Out.lastWritten = Block::None;
}

// Turns the README's guide sections into the guide's lines.
void WriteGuide(const std::vector<std::string>& readme) {
  bool started = false;          // from the first "##" heading on
  std::size_t leftOutLevel = 0;  // the level of the section being left out, 0 when none
  bool inFence = false;
  for (std::size_t i = 0; i < readme.size(); ++i) {
    SourceLine = i + 1;
    const std::string& line = readme[i];
    const bool writing = started && leftOutLevel == 0;
    if (inFence) {
      if (OpensFence(line)) {
        inFence = false;
        if (writing) EndBlock();
      } else if (writing) {
        Out.code.push_back(line);
      }
      continue;
    }
    if (const std::size_t level = HeadingLevel(line); level > 0) {
      started = started || level >= 2;
      if (!started || (leftOutLevel != 0 && level > leftOutLevel)) continue;
      std::size_t next = i + 1;
      while (next < readme.size() && IsBlank(readme[next])) ++next;
      if (next < readme.size() && readme[next] == kLeaveOut) {
        EndBlock();
        leftOutLevel = level;
      } else {
        leftOutLevel = 0;
        WriteHeading(level, std::string_view(line).substr(level + 1));
      }
      continue;
    }
    if (OpensFence(line)) {
      inFence = true;
      if (writing) Start(Block::Code);
      continue;
    }
    if (!writing) continue;
    const std::size_t indent = Indentation(line);
    const std::string_view content = std::string_view(line).substr(indent);
    if (IsBlank(line)) {
      // An empty line inside code belongs to it; anything else it ends.
      if (Out.block == Block::Code) {
        Out.code.emplace_back();
      } else {
        EndBlock();
      }
    } else if (indent >= kCodeIndent.size() && (Out.block == Block::None || Out.block == Block::Code)) {
      if (Out.block == Block::None) Start(Block::Code);
      Out.code.push_back(line.substr(kCodeIndent.size()));
    } else if (content.starts_with("|")) {
      if (Out.block != Block::Table) Start(Block::Table);
      Out.table.push_back(TableCells(content));
    } else if (const std::size_t marker = ListMarker(line); marker > 0) {
      Start(Block::ListItem);
      Out.itemStart = line.substr(0, marker);
      AddWords(std::string_view(line).substr(marker));
    } else {
      // Text continues a paragraph or a list item, or starts a paragraph.
      if (Out.block != Block::Paragraph && Out.block != Block::ListItem) Start(Block::Paragraph);
      AddWords(content);
    }
  }
  SourceLine = readme.size();
  EndBlock();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: huesmith-guide README.md HUESMITH.TXT VERSION\n");
    return 2;
  }
  SourceName = argv[1];
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "huesmith-guide: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string title = std::string("HUESMITH ") + argv[3] + " - user's guide";
  Out.lines = {title, std::string(title.size(), '=')};
  WriteGuide(ReadmeLines(in));

  std::string text;
  for (std::string line : Out.lines) {
    std::replace(line.begin(), line.end(), kFixedBlank, ' ');
    if (line.size() > kWidth) Fail("a line of HUESMITH.TXT would be longer than 78 characters: " + line);
    text += line;
    text += '\n';
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::fprintf(stderr, "huesmith-guide: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
