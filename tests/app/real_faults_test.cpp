// Real faults of the host, end to end: output folders the program may not
// enter, list or write, pictures behind folders it may not read, names that
// are folders, devices, pipes or dangling links, and headers that declare
// pictures of billions of pixels. Permission cases run as the unprivileged
// user, since root would be let through; every run has a time limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kTimeLimit = 30;
// The user and group the permission cases run as (RunOptions.asNobody).
constexpr uid_t kNobody = 65534;

std::string Directory(const TempFolder& folder) { return fs::canonical(folder.path).string(); }

// The report's lines from the picture to the numbers.
std::string Report(const std::string& shownPicture, int error, int area) {
  return "(" + shownPicture + ")\n\nError: # " + std::to_string(error) + "  in Area # " + std::to_string(area) +
         " \n";
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<uint8_t> Picture() { return MakeBmp(4, 4, {{1, 2, 3}, {200, 100, 0}}, {0, 1, 1, 0, 1, 0, 0, 1}); }

RunOptions Limited(bool asNobody) {
  RunOptions options;
  options.asNobody = asNobody;
  options.timeoutSeconds = kTimeLimit;
  return options;
}

// An output folder that exists but cannot be used: the dialog finds it and
// offers the menu; what fails is entering it, looking into it, creating the
// version, or deleting its files. Nothing in it changes.
TEST(RealFaultsTest, OutputFolderThatCannotBeEnteredListedOrWritten) {
  struct Case {
    const char* what;
    mode_t mode;
    const char* keys;
    int error;
    int area;
    bool reportedInside;  // the report's directory is the output folder
  };
  const Case cases[] = {
      {"no permission at all, added to", 0, "OUT\nAS{ESC}", 75, 40, false},
      {"read and write but no entry, added to", 0600, "OUT\nAS{ESC}", 75, 40, false},
      {"entry but no listing, added to", 0100, "OUT\nAS{ESC}", 75, 40, true},
      {"read-only, added to", 0500, "OUT\nAS{ESC}", 75, 82, true},
      {"no permission at all, cleared", 0, "OUT\nD", 75, 20, false},
      {"read-only, cleared", 0500, "OUT\nD", 75, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteFileBytes(folder.Join("PIC.BMP"), Picture());
    fs::create_directory(folder.Join("OUT"));
    WriteFileBytes(folder.Join("OUT/OLD.TXT"), {'o', 'l', 'd'});
    // The unprivileged user owns the folder, so that its owner bits count.
    ASSERT_EQ(chown(folder.Join("OUT").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(folder.Join("OUT").c_str(), c.mode), 0);

    const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, c.keys, Limited(true));
    chmod(folder.Join("OUT").c_str(), 0755);

    const std::string where = Directory(folder) + (c.reportedInside ? "/OUT" : "");
    // The dialog's failures come before any picture is named.
    const std::string picture = c.area == 20 ? where + "/" : where + "/PIC.BMP";
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_TRUE(Holds(run.output, Directory(folder) + "/OUT already exists!\n")) << run.output;
    EXPECT_TRUE(Holds(run.output, Report(picture, c.error, c.area))) << run.output;
    EXPECT_EQ(ReadFileText(folder.Join("OUT/OLD.TXT")), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Join("OUT")), fs::directory_iterator()), 1);
  }
}

// The answer of the dialog names an entry that is no folder. A plain file is
// offered like a folder and adding to it fails at the first save; an entry
// the search does not see (a dangling link, a FIFO) cannot be made a folder.
TEST(RealFaultsTest, OutputFolderNameHeldByAnEntryThatIsNoFolder) {
  enum class Entry { PlainFile, DanglingLink, Fifo };
  struct Case {
    const char* what;
    Entry entry;
    const char* keys;
    const char* dialogEnd;  // the dialog's last line before the report
    int error;
    int area;
  };
  const Case cases[] = {
      {"plain file, added to", Entry::PlainFile, "OUT\nAS{ESC}", "(N/D/A/ESC) >A\n", 76, 40},
      {"dangling link", Entry::DanglingLink, "OUT\n", "DirCheck: Creating Folder OUT\n", 75, 20},
      {"FIFO", Entry::Fifo, "OUT\n", "DirCheck: Creating Folder OUT\n", 75, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteFileBytes(folder.Join("PIC.BMP"), Picture());
    const std::string out = folder.Join("OUT");
    switch (c.entry) {
      case Entry::PlainFile: WriteFileBytes(out, {'x'}); break;
      case Entry::DanglingLink: ASSERT_EQ(symlink("NOWHERE", out.c_str()), 0); break;
      case Entry::Fifo: ASSERT_EQ(mkfifo(out.c_str(), 0666), 0); break;
    }
    const RunResult run = RunHeadless(folder.path, {"PIC.BMP"}, c.keys, Limited(false));
    const std::string picture = Directory(folder) + "/" + (c.area == 20 ? "" : "PIC.BMP");
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_TRUE(Holds(run.output, Report(picture, c.error, c.area))) << run.output;
    EXPECT_TRUE(Holds(run.output, c.dialogEnd)) << run.output;
    if (c.entry == Entry::PlainFile) {
      EXPECT_EQ(ReadFileText(out), "x");
    }
  }
}

// Failures the host itself reports: a plain file whose reading fails (the
// process's own memory, unmapped at offset 0, reads as an I/O error), and a
// process that may hold no more file handles than its standard streams and the
// one the display keeps, so that the dialog's first search cannot open the
// folder. The test runs close every handle beyond the standard streams.
TEST(RealFaultsTest, ReadErrorAndNoFileHandleLeft) {
  // Leak checking of a sanitized build needs handles of its own at the end.
  const std::string kFourHandles =
      "exec /usr/bin/env ASAN_OPTIONS=detect_leaks=0 /usr/bin/prlimit --nofile=4 \"$0\" \"$@\"";
  struct Case {
    const char* what;
    bool fourHandles;
    int error;
    int area;
  };
  const Case cases[] = {{"read error", false, 57, 30}, {"no handle left", true, 67, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    ASSERT_EQ(symlink("/proc/self/mem", folder.Join("MEM.BMP").c_str()), 0);
    RunOptions options = Limited(false);
    std::vector<std::string> words = {"MEM.BMP"};
    if (c.fourHandles) {
      options.program = "/bin/sh";
      words.insert(words.begin(), {"-c", kFourHandles, HUESMITH_HEADLESS_PATH});
    }
    const RunResult run = RunHeadless(folder.path, words, "OUT\n\n", options);
    const std::string picture = Directory(folder) + "/" + (c.area == 20 ? "" : "MEM.BMP");
    EXPECT_EQ(run.status, 1) << run.output << run.errors;
    EXPECT_TRUE(Holds(run.output, Report(picture, c.error, c.area))) << run.output;
  }
}

// A picture named with a folder the user may not list is a file that cannot
// be read: the reader's error, not a missing picture; unless the folder may
// be searched and the name is there in exactly the case asked for, which
// needs no listing.
TEST(RealFaultsTest, PictureBehindAFolderThatCannotBeListed) {
  struct Case {
    mode_t mode;
    const char* onDisk;
    bool read;
  };
  const Case cases[] = {{0, "PIC.BMP", false}, {0100, "pic.bmp", false}, {0100, "PIC.BMP", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.onDisk);
    TempFolder folder;
    fs::create_directory(folder.Join("SUB"));
    WriteFileBytes(folder.Join("SUB/") + c.onDisk, Picture());
    ASSERT_EQ(chown(folder.Join("SUB").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(folder.Join("SUB").c_str(), c.mode), 0);
    const RunResult run = RunHeadless(folder.path, {"sub/pic.bmp"}, "OUT\n\n", Limited(true));
    chmod(folder.Join("SUB").c_str(), 0755);
    if (c.read) {
      EXPECT_EQ(run.status, 0) << run.output << run.errors;
      EXPECT_TRUE(Holds(run.output, "Analyse: Analysing SUB/PIC.BMP\nEngine: Updating Palette\n")) << run.output;
    } else {
      EXPECT_EQ(run.status, 1) << run.output << run.errors;
      EXPECT_TRUE(Holds(run.output, "Analyse: Analysing SUB/PIC.BMP\n" + Report("SUB/PIC.BMP", 75, 30))) << run.output;
    }
    EXPECT_FALSE(Holds(run.output, "does not exist!")) << run.output;
  }
}

// Names that stand for anything but a plain file are missing pictures, named
// on the command line or met by the folder scan, and none of them can make
// the program wait: each run has a time limit, past which it is killed.
TEST(RealFaultsTest, FoldersDevicesPipesAndDanglingLinksAreMissingPictures) {
  TempFolder folder;
  fs::create_directory(folder.Join("FOLDER.BMP"));
  fs::create_directory(folder.Join("INSIDE"));
  ASSERT_EQ(mkfifo(folder.Join("INSIDE/PIPE").c_str(), 0666), 0);
  struct Link {
    const char* name;
    const char* target;
  };
  const Link links[] = {
      {"FOLDLINK.BMP", "INSIDE"},  {"TTY.BMP", "/dev/tty"},        {"RANDOM.BMP", "/dev/urandom"},
      {"NULL.BMP", "/dev/null"},   {"PIPELINK.BMP", "INSIDE/PIPE"}, {"DANGLING.BMP", "NOWHERE/X.BMP"},
  };
  std::vector<std::string> names = {"FOLDER.BMP"};
  for (const Link& link : links) {
    ASSERT_EQ(symlink(link.target, folder.Join(link.name).c_str()), 0) << link.name;
    names.push_back(link.name);
  }
  WriteFileBytes(folder.Join("REAL.BMP"), Picture());

  std::vector<std::string> words = names;
  words.push_back("REAL.BMP");
  // One ENTER for each refusal, ESC in the editor of the real picture.
  const std::string keys = "OUT\n" + std::string(names.size(), '\n') + "{ESC}";
  const RunResult named = RunHeadless(folder.path, words, keys, Limited(false));
  EXPECT_EQ(named.status, 0) << named.output << named.errors;
  for (const std::string& name : names) {
    EXPECT_TRUE(Holds(named.output, "Analyse: Analysing " + name + "\n" + Directory(folder) + "/" + name +
                                        " does not exist!\n\nPRESS ANY KEY...\n"))
        << name << "\n" << named.output;
  }
  EXPECT_TRUE(Holds(named.output, "Analyse: Analysing REAL.BMP\nEngine: Updating Palette\n")) << named.output;

  const RunResult scanned = RunHeadless(folder.path, {}, "OUT2\n{ESC}", Limited(false));
  EXPECT_EQ(scanned.status, 0) << scanned.output << scanned.errors;
  EXPECT_TRUE(Holds(scanned.output, "DirCheck: 1 BMP-File(s) Detected in " + Directory(folder) + "\n"))
      << scanned.output;
  EXPECT_TRUE(Holds(scanned.output, "Analyse: Analysing REAL.BMP\n")) << scanned.output;
}

// A folder part the host cannot resolve at all, a name longer than the host
// allows or a link that leads back to itself, holds no picture: the name is
// missing like one under a folder that is not there.
TEST(RealFaultsTest, NamesWhoseFolderCannotBeResolvedAreMissingPictures) {
  TempFolder folder;
  ASSERT_EQ(symlink("LOOP", folder.Join("LOOP").c_str()), 0);
  const std::vector<std::string> names = {std::string(300, 'X') + "/PIC.BMP", "LOOP/PIC.BMP", "LOOP/LOOP/PIC.BMP"};
  const RunResult run = RunHeadless(folder.path, names, "OUT\n" + std::string(names.size(), '\n'), Limited(false));
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  // The long name wraps at the screen's edge.
  std::string unwrapped = run.output;
  std::erase(unwrapped, '\n');
  for (const std::string& name : names) {
    EXPECT_TRUE(Holds(unwrapped, "Analyse: Analysing " + name + name + " does not exist!PRESS ANY KEY..."))
        << name << "\n" << run.output;
  }
}

// Headers may declare any width and height up to 4,294,967,295. With -CRAZY
// the pixel store limit refuses them with error 9 before anything the size of
// the declared picture is allocated; without it the size message shows them.
TEST(RealFaultsTest, HugeDeclaredDimensionsAllocateNothingLarge) {
  struct Case {
    uint32_t width;
    uint32_t height;
    bool crazy;
  };
  const Case cases[] = {
      {0xFFFFFFFFu, 1, true},           {1, 0xFFFFFFFFu, true},     {0xFFFFFFFFu, 0xFFFFFFFFu, true},
      {0x80000000u, 0x80000000u, true}, {65535, 65535, true},       {0xFFFFFFFFu, 0xFFFFFFFFu, false},
  };
  // A picture the pixel store takes, for the memory a normal run needs.
  TempFolder normal;
  WriteFileBytes(normal.Join("PIC.BMP"), MakeBmp(400, 160, {}, {}));
  const RunResult baseline = RunHeadless(normal.path, {"PIC.BMP", "-CRAZY"}, "OUT\n{ESC}", Limited(false));
  ASSERT_EQ(baseline.status, 0) << baseline.output << baseline.errors;

  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.crazy ? " -CRAZY" : ""));
    TempFolder folder;
    std::vector<uint8_t> bytes = Picture();
    for (int i = 0; i < 4; ++i) {
      bytes[static_cast<std::size_t>(18 + i)] = static_cast<uint8_t>(c.width >> (8 * i));
      bytes[static_cast<std::size_t>(22 + i)] = static_cast<uint8_t>(c.height >> (8 * i));
    }
    WriteFileBytes(folder.Join("PIC.BMP"), bytes);
    std::vector<std::string> words = {"PIC.BMP"};
    if (c.crazy) words.push_back("-crazy");
    const RunResult run = RunHeadless(folder.path, words, "OUT\n\n", Limited(false));
    if (c.crazy) {
      EXPECT_EQ(run.status, 1) << run.output << run.errors;
      EXPECT_TRUE(Holds(run.output, Report(Directory(folder) + "/PIC.BMP", 9, 30))) << run.output;
    } else {
      EXPECT_EQ(run.status, 0) << run.output << run.errors;
      EXPECT_TRUE(Holds(run.output, "PIC.BMP is " + std::to_string(c.width) + "x" + std::to_string(c.height) + "!\n"))
          << run.output;
    }
    // Some slack over the normal run, far below even the smallest of these
    // pictures (65535 x 65535 is four billion cells).
    EXPECT_LT(run.peakKilobytes, baseline.peakKilobytes + 32 * 1024)
        << "peak " << run.peakKilobytes << " KiB against " << baseline.peakKilobytes << " KiB";
  }
}

}  // namespace
