#!/usr/bin/env python3
"""Checks HUESMITH.TXT, the plain-text user's guide, against its source.

    guide_check.py README GUIDE HELP_SOURCE        checks the guide
    guide_check.py --self-test README GUIDE HELP_SOURCE
                                                   shows that each check catches what it is for
    guide_check.py --installed CMAKE BUILD_DIR     installs the build into a scratch folder and
                                                   checks that the guide lies beside the samples

The guide is made by the build from the README's sections from the first
"##" heading on, without the sections marked <!-- not in HUESMITH.TXT -->.
This reads the README on its own and checks that the guide has the same
sections in the same order, each with the same words (letters and digits;
markup, punctuation and line breaks aside); that it is plain ASCII in lines
of at most 78 characters; and that every key the help screen lists stands at
the start of a row of the guide's key table. Prints each breach and exits 1
when there is one.
"""
import filecmp
import os
import re
import subprocess
import sys
import tempfile

LEAVE_OUT = "<!-- not in HUESMITH.TXT -->"
WIDTH = 78
HTML_TAG = re.compile(r"</?(img|br|a|b|i|em|strong|code|kbd|sup|sub|p|div|span|details|summary)\b[^>]*>")
LINK = re.compile(r"!?\[([^\]]*)\]\([^)]*\)")
TOKEN = re.compile(r"[A-Za-z0-9]+")


def tokens(text):
    return TOKEN.findall(text)


def readme_guide(readme):
    """The guide's sections as the README has them: (title, words) pairs."""
    sections = []  # [level, title, body lines]
    fenced = False
    for line in readme.split("\n"):
        if line.lstrip().startswith("```"):
            fenced = not fenced
        heading = None if fenced else re.match(r"(#{1,6}) (.*)$", line)
        if heading:
            sections.append([len(heading.group(1)), heading.group(2), []])
        elif sections:
            sections[-1][2].append(line)
    while sections and sections[0][0] < 2:
        sections.pop(0)
    guide, left_out = [], None
    for level, title, body in sections:
        if left_out is not None and level > left_out:
            continue
        left_out = None
        content = [line for line in body if line.strip()]
        if content and content[0] == LEAVE_OUT:
            left_out = level
            continue
        text = re.sub(r"<!--.*?-->", " ", "\n".join(body), flags=re.S)
        text = LINK.sub(r"\1", HTML_TAG.sub(" ", text))
        guide.append((tokens(LINK.sub(r"\1", title)), tokens(text)))
    return guide


def guide_sections(guide):
    """The guide's title and its sections: a heading is a line underlined by
    one of = or - as long as itself."""
    lines = guide.split("\n")
    headings = [i for i in range(len(lines) - 1)
                if lines[i].strip() and len(lines[i + 1]) == len(lines[i]) and
                set(lines[i + 1]) in ({"="}, {"-"})]
    if not headings or headings[0] != 0:
        return None, []
    sections = []
    for n, i in enumerate(headings):
        end = headings[n + 1] if n + 1 < len(headings) else len(lines)
        sections.append((tokens(lines[i]), tokens("\n".join(lines[i + 2:end]))))
    return sections[0], sections[1:]


def help_keys(help_source):
    """The key names of the help screen's lines ("F1         - Help" gives F1)."""
    return [re.match(r"\S+", key).group(0)
            for key in re.findall(r'"(\S[^"]*?) +- ', help_source)]


def describe(words, at):
    return " ".join(words[max(0, at - 6):at + 6]) or "(nothing)"


def check(readme, guide_bytes, help_source):
    problems = []
    for number, raw in enumerate(guide_bytes.split(b"\n"), 1):
        if any(byte < 0x20 or byte > 0x7E for byte in raw):
            problems.append("line %d: a byte outside printable ASCII" % number)
        if len(raw) > WIDTH:
            problems.append("line %d: %d characters, more than %d" % (number, len(raw), WIDTH))
        if raw.endswith(b" "):
            problems.append("line %d: trailing blanks" % number)
    if not guide_bytes.endswith(b"\n"):
        problems.append("the guide does not end with a line end")
    guide = guide_bytes.decode("ascii", errors="replace")

    title, sections = guide_sections(guide)
    if title is None or title[0][:1] != ["HUESMITH"]:
        problems.append("the guide does not open with its title")
    expected = readme_guide(readme)
    for n in range(max(len(expected), len(sections))):
        want = expected[n] if n < len(expected) else None
        got = sections[n] if n < len(sections) else None
        if want is None or got is None or want[0] != got[0]:
            problems.append("section %d: the README has %s, the guide %s" % (
                n + 1, " ".join(want[0]) if want else "no section",
                " ".join(got[0]) if got else "no section"))
            break
        if want[1] != got[1]:
            at = next((i for i, (a, b) in enumerate(zip(want[1], got[1])) if a != b),
                      min(len(want[1]), len(got[1])))
            problems.append("section '%s': the README says '%s', the guide '%s'" % (
                " ".join(want[0]), describe(want[1], at), describe(got[1], at)))

    # The key table: rows whose first column ends in two blanks.
    first_columns = set()
    for line in guide.split("\n"):
        if line[:1].strip() and "  " in line:
            first_columns.update(tokens(line.split("  ")[0]))
    keys = help_keys(help_source)
    if len(keys) < 10:
        problems.append("only %d keys found in the help screen's source" % len(keys))
    for key in keys:
        if key not in first_columns:
            problems.append("the help screen's key %s heads no row of the guide" % key)
    return problems


def self_test(readme, guide, help_source):
    """Each change below must be caught; the files as they are must pass."""
    failures = []
    baseline = check(readme, guide, help_source)
    if baseline:
        failures.append("the real files fail: %s" % "; ".join(baseline))
    text = guide.decode("ascii")
    word = re.search(r"\bpalette\b", text)
    sections = [m.start() for m in re.finditer(r"\n\n\n", text)]
    rows = re.search(r"\nF1 +help screen\n", text)
    cases = {
        "a word dropped": (readme, (text[:word.start()] + text[word.end():]).encode()),
        "a line too long": (readme, text.replace("\n\n", "\n" + "x" * 79 + "\n\n", 1).encode()),
        "a byte outside ASCII": (readme, text.replace("palette", "pal\u00e9tte", 1).encode("latin-1")),
        "the last section missing": (readme, text[:sections[-1] + 1].encode()),
        "two sections swapped": (readme, (text[:sections[1]] + text[sections[2]:sections[3]] +
                                          text[sections[1]:sections[2]] + text[sections[3]:]).encode()),
        "a left-out section in the README's guide": (readme.replace("\n" + LEAVE_OUT + "\n", "\n", 1), guide),
        "a section the guide lacks": (readme + "\n## Afterword\n\nOne more thing.\n", guide),
        "a key of the help screen not in the table": (
            readme.replace("| F1 | help screen |\n", ""),
            (text[:rows.start()] + "\n" + text[rows.end():]).encode()),
    }
    for name, (readme_case, guide_case) in cases.items():
        if not check(readme_case, guide_case, help_source):
            failures.append("not caught: %s" % name)
    return failures


def installed(cmake, build):
    """Installs the build into a scratch folder; the guide must stand beside
    the sample pictures, the same file the build wrote."""
    with tempfile.TemporaryDirectory() as prefix:
        result = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            return ["cmake --install failed: %s" % result.stderr.strip()]
        samples = os.path.join(prefix, "share", "huesmith", "samples")
        guide = os.path.join(samples, "HUESMITH.TXT")
        if not os.path.isfile(guide):
            return ["no HUESMITH.TXT in %s" % samples]
        if not any(name.endswith(".BMP") for name in os.listdir(samples)):
            return ["no sample pictures beside HUESMITH.TXT"]
        if not filecmp.cmp(guide, os.path.join(build, "HUESMITH.TXT"), shallow=False):
            return ["the installed HUESMITH.TXT differs from the one the build wrote"]
    return []


def main(argv):
    if len(argv) == 4 and argv[1] == "--installed":
        problems = installed(argv[2], argv[3])
    elif len(argv) in (4, 5):
        files = argv[-3:]
        with open(files[0], encoding="utf-8") as f:
            readme = f.read()
        with open(files[1], "rb") as f:
            guide = f.read()
        with open(files[2], encoding="utf-8") as f:
            help_source = f.read()
        if argv[1] == "--self-test":
            problems = self_test(readme, guide, help_source)
        elif len(argv) == 4:
            problems = check(readme, guide, help_source)
        else:
            problems = ["unknown option %s" % argv[1]]
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
