// The DOS-style file services against a real folder tree made in a fresh
// temporary folder: name resolution, searches, deletion, binary files,
// directory marks, the error table and counted faults.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc/dos_error.h"
#include "pc/dos_files.h"
#include "pc/file_faults.h"
#include "tests/test_support.h"

namespace {

// The DOS error number the call raises, or -1 when it raises nothing.
template <typename Call>
int RaisedNumber(Call call) {
  try {
    call();
  } catch (const DosError& error) {
    return error.number;
  }
  return -1;
}

std::string HostDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Every name a search returns, in the order it returns them.
std::vector<std::string> SearchAll(const std::string& pattern, int attribute) {
  std::vector<std::string> names;
  for (std::string name = FindFirstFile(pattern, attribute); !name.empty(); name = FindNextFile()) {
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The whole content of a file read through the services in pieces of the given size.
std::string ReadThrough(const std::string& name, std::size_t piece) {
  OpenBinaryForReading(name);
  std::string content;
  std::vector<uint8_t> buffer(piece);
  for (;;) {
    const std::size_t got = ReadBytes(buffer.data(), piece);
    content.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < piece) break;
  }
  CloseFile();
  return content;
}

// Runs each test inside a fresh folder and comes back afterwards.
class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startedIn = HostDirectory();
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    // The folder as the host reports it, should the temporary folder lie behind a link.
    here = HostDirectory();
    TheFileFaults.FileFaultAt = 0;
    TheFileFaults.FileOperationCount = 0;
  }
  void TearDown() override {
    TheFileFaults.FileFaultAt = 0;
    // Leave no file open for the next test, whatever this one did.
    RaisedNumber([] { CloseFile(); });
    EXPECT_EQ(chdir(startedIn.c_str()), 0);
  }
  void Put(const std::string& name, const std::string& content = "x") {
    WriteFileBytes(folder.Join(name), std::vector<uint8_t>(content.begin(), content.end()));
  }
  void Folder(const std::string& name) { ASSERT_EQ(mkdir(folder.Join(name).c_str(), 0777), 0); }
  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), folder.Join(name).c_str()), 0);
  }

  TempFolder folder;
  std::string startedIn;
  std::string here;
};

TEST_F(DosFilesTest, NamesResolveComponentByComponentIgnoringCase) {
  Put("pic.bmp", "lower");
  Put("Pic.BMP", "mixed");
  Put("zebra.txt", "zebra");
  Folder("sub");
  Folder("sub/Inner");
  Put("sub/Inner/deep.txt", "deep");
  Folder("SUB2");
  Put("SUB2/two.bmp", "two");
  struct Case {
    std::string name;
    std::string content;
  };
  const Case cases[] = {
      {"pic.bmp", "lower"},                 // an exact name wins over other spellings
      {"Pic.BMP", "mixed"},
      {"PIC.BMP", "mixed"},                 // no exact name: first in byte order ("P" < "p")
      {"ZEBRA.TXT", "zebra"},
      {"SUB\\INNER\\DEEP.TXT", "deep"},     // "\" separates like "/"
      {"sub/inner\\Deep.Txt", "deep"},
      {"SUB2/TWO.BMP", "two"},
      {".\\SUB\\..\\ZEBRA.TXT", "zebra"},   // "." and ".." as usual
      {folder.path + "\\SUB\\INNER\\DEEP.TXT", "deep"},  // a leading separator is the root
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadThrough(c.name, 4), c.content) << c.name;
  }
}

TEST_F(DosFilesTest, MissingNamesRaiseFileOrPathNotFound) {
  Folder("sub");
  Put("sub/a.txt");
  Put("plain");
  struct Case {
    std::string name;
    int number;
  };
  const Case cases[] = {
      {"NOPE.TXT", 53},       // the file itself is missing
      {"SUB\\NOPE.TXT", 53},
      {"NOSUB\\A.TXT", 76},   // a folder on the way is missing
      {"PLAIN\\A.TXT", 76},   // a plain file where a folder should be
      {"", 53},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RaisedNumber([&] { OpenBinaryForReading(c.name); }), c.number) << c.name;
  }
  EXPECT_EQ(RaisedNumber([] { ChangeDirectory("NOSUB"); }), 76);
  EXPECT_EQ(RaisedNumber([] { ChangeDirectory("PLAIN"); }), 76);
  EXPECT_EQ(RaisedNumber([] { MakeDirectory("NOSUB\\NEW"); }), 76);
  EXPECT_EQ(RaisedNumber([] { MakeDirectory("sub"); }), 75);  // exists already
  EXPECT_EQ(RaisedNumber([] { MakeDirectory("SUB"); }), 75);  // in another case
  // A new file in a current directory that was removed meanwhile.
  Folder("GONE");
  ChangeDirectory("GONE");
  ASSERT_EQ(rmdir(folder.Join("GONE").c_str()), 0);
  EXPECT_EQ(RaisedNumber([] { CreateNewFile(); }), 76);
}

TEST_F(DosFilesTest, NewEntriesTakeTheLastComponentAsGivenInsideResolvedFolders) {
  Folder("out");
  MakeDirectory("Out/NEW");
  EXPECT_TRUE(FileExists(folder.Join("out/NEW")));
  ChangeDirectory("OUT\\new");
  EXPECT_EQ(CurrentDirectory(), here + "/out/NEW");
  ChangeDirectory("..");
  EXPECT_EQ(CurrentDirectory(), here + "/out");
}

TEST_F(DosFilesTest, CurrentDirectoryIsTheHostPathAndTheRootIsASlash) {
  EXPECT_EQ(CurrentDirectory(), here);
  ChangeDirectory("/");
  EXPECT_EQ(CurrentDirectory(), "/");
  ChangeDirectory(folder.path);
  EXPECT_EQ(CurrentDirectory(), here);
}

TEST_F(DosFilesTest, WildcardsMatchTheDosWayIgnoringCase) {
  const std::vector<std::string> files = {"A.BMP",   "b.bmp",        "README",   "x.tar.gz",
                                          "PICTUR_0.BMP", "PICTUR_10.BMP", "X",  "Y.",
                                          "photo.Bmp2"};
  for (const std::string& name : files) Put(name);
  struct Case {
    std::string pattern;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"*.*", Sorted(files)},                          // with or without a dot
      {"*", Sorted(files)},
      {"*.BMP", {"A.BMP", "PICTUR_0.BMP", "PICTUR_10.BMP", "b.bmp"}},
      {"*.bmp?", {"photo.Bmp2"}},
      {"PICTUR_?.BMP", {"PICTUR_0.BMP"}},
      {"PICTUR_*", {"PICTUR_0.BMP", "PICTUR_10.BMP"}},
      {"x.*", {"X", "x.tar.gz"}},                      // "X.*" finds "X" too
      {"*.GZ", {"x.tar.gz"}},
      {"X.", {"X"}},                                   // a bare dot: no extension
      {"Y.", {"Y."}},
      {"readme", {"README"}},                          // no wildcard: that name, any case
      {"B.BMP", {"b.bmp"}},
      {"?", {"X"}},
      {"*A*", {"A.BMP", "README", "x.tar.gz"}},
      {"NOTHING.*", {}},
      {"*.PNG", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sorted(SearchAll(c.pattern, kPlainFiles)), c.found) << c.pattern;
  }
}

TEST_F(DosFilesTest, SearchAttributesDecideWhatCounts) {
  Put("PLAIN.BMP");
  Put(".HIDDEN.BMP");
  Folder("FOLDER.BMP");
  Folder(".HIDDENDIR");
  ASSERT_EQ(mkfifo(folder.Join("PIPE.BMP").c_str(), 0666), 0);
  Link("/dev/null", "DEVICE.BMP");
  Link("PLAIN.BMP", "LINKED.BMP");
  Link("FOLDER.BMP", "LINKDIR.BMP");
  Link("GONE.BMP", "DANGLING.BMP");
  EXPECT_EQ(Sorted(SearchAll("*.*", kPlainFiles)), (std::vector<std::string>{"LINKED.BMP", "PLAIN.BMP"}));
  EXPECT_EQ(Sorted(SearchAll("*.*", kPlainFilesAndFolders)),
            (std::vector<std::string>{"FOLDER.BMP", "LINKDIR.BMP", "LINKED.BMP", "PLAIN.BMP"}));
  // Every entry holds its name, whatever it is or points to.
  EXPECT_EQ(Sorted(SearchAll("*.*", kEveryEntry)),
            (std::vector<std::string>{"DANGLING.BMP", "DEVICE.BMP", "FOLDER.BMP", "LINKDIR.BMP", "LINKED.BMP",
                                      "PIPE.BMP", "PLAIN.BMP"}));
  EXPECT_EQ(SearchAll("DANGLING.BMP", kEveryEntry), std::vector<std::string>{"DANGLING.BMP"});
  EXPECT_EQ(SearchAll("pipe.bmp", kEveryEntry), std::vector<std::string>{"PIPE.BMP"});
  EXPECT_EQ(SearchAll("pipe.bmp", kPlainFilesAndFolders), std::vector<std::string>{});
  // Named without wildcards, the hidden entries stay unseen as well.
  EXPECT_EQ(FindFirstFile(".HIDDEN.BMP", kPlainFiles), "");
  EXPECT_EQ(FindFirstFile(".hiddendir", kPlainFilesAndFolders), "");
  EXPECT_EQ(FindFirstFile(".", kPlainFilesAndFolders), "");
  EXPECT_EQ(FindFirstFile("..", kPlainFilesAndFolders), "");
  EXPECT_EQ(FindFirstFile("folder.bmp", kPlainFiles), "");
  EXPECT_EQ(FindFirstFile("folder.bmp", kPlainFilesAndFolders), "FOLDER.BMP");
}

TEST_F(DosFilesTest, OnlyRegularFilesOpenAndNothingHangs) {
  Folder("FOLDER");
  ASSERT_EQ(mkfifo(folder.Join("PIPE").c_str(), 0666), 0);
  Link("/dev/zero", "DEVICE");
  Put("PLAIN", "abc");
  Link("PLAIN", "LINKED");
  for (const char* name : {"FOLDER", "PIPE", "DEVICE"}) {
    EXPECT_EQ(RaisedNumber([&] { OpenBinaryForReading(name); }), 53) << name;
  }
  EXPECT_EQ(ReadThrough("linked", 1), "abc");
}

TEST_F(DosFilesTest, SearchPatternsCarryAFolderPart) {
  Folder("sub");
  Put("sub/ONE.BMP");
  Put("TOP.BMP");
  struct Case {
    std::string pattern;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"SUB/ONE.BMP", {"ONE.BMP"}},       // the name alone, without the folder part
      {"SUB\\*.*", {"ONE.BMP"}},
      {"sub\\", {"ONE.BMP"}},             // a trailing separator searches "*.*" there
      {folder.path + "/SUB/*.BMP", {"ONE.BMP"}},
      {folder.path + "\\", {"TOP.BMP"}},
      {"C:", {"TOP.BMP"}},                // a lone drive letter is the current directory
      {"NOSUB\\*.*", {}},                 // a missing folder finds nothing
      {"TOP.BMP\\*.*", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchAll(c.pattern, kPlainFiles), c.found) << c.pattern;
  }
}

TEST_F(DosFilesTest, SearchOrderIsTheListingOrderAndFindNextEnds) {
  for (const char* name : {"C.BMP", "A.BMP", "B.BMP", "D.BMP"}) Put(name);
  std::vector<std::string> first = SearchAll("*.BMP", kPlainFiles);
  EXPECT_EQ(Sorted(first), (std::vector<std::string>{"A.BMP", "B.BMP", "C.BMP", "D.BMP"}));
  // The names were collected at the first call: a file deleted meanwhile is still handed out.
  EXPECT_EQ(FindFirstFile("*.BMP", kPlainFiles), first[0]);
  ASSERT_EQ(unlink(folder.Join(first[1]).c_str()), 0);
  EXPECT_EQ(FindNextFile(), first[1]);
  EXPECT_EQ(FindNextFile(), first[2]);
  EXPECT_EQ(FindNextFile(), first[3]);
  EXPECT_EQ(FindNextFile(), "");
  EXPECT_EQ(FindNextFile(), "");
}

// A folder that may be searched but not listed: a name in exactly its case
// is found without the listing, anything else needs it and is refused.
TEST_F(DosFilesTest, UnreadableFolderRaisesAccessDenied) {
  Folder("LOCKED");
  Put("LOCKED/IN.BMP");
  ASSERT_EQ(chmod(folder.Join("LOCKED").c_str(), 0311), 0);
  struct Case {
    const char* pattern;
    int exitCode;  // the number raised, or 0 when the name is found
  };
  const Case cases[] = {{"LOCKED\\*.*", 75}, {"LOCKED\\in.bmp", 75}, {"LOCKED\\IN.BMP", 0}};
  for (const Case& c : cases) {
    // Root reads every folder: take the unprivileged user's place in a child.
    EXPECT_EXIT(
        {
          if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
          std::string found;
          const int number = RaisedNumber([&] { found = FindFirstFile(c.pattern, kPlainFiles); });
          _exit(number >= 0 ? number : found == "IN.BMP" ? 0 : 2);
        },
        ::testing::ExitedWithCode(c.exitCode), "")
        << c.pattern;
  }
}

TEST_F(DosFilesTest, DeleteFilesRemovesOnlyMatchingPlainFilesDirectlyInTheFolder) {
  Folder("out");
  Put("out/A.BMP");
  Put("out/B.TXT");
  Put("out/.KEEP");
  Folder("out/SUB");
  Put("out/SUB/C.BMP");
  Put("TARGET.BMP", "target");
  Link("../TARGET.BMP", "out/LINK.BMP");
  DeleteFiles("OUT\\*.BMP");
  EXPECT_FALSE(FileExists(folder.Join("out/A.BMP")));
  EXPECT_FALSE(FileExists(folder.Join("out/LINK.BMP")));  // the link goes, not what it points to
  EXPECT_EQ(ReadFileText(folder.Join("TARGET.BMP")), "target");
  EXPECT_TRUE(FileExists(folder.Join("out/B.TXT")));
  ChangeDirectory("OUT");
  DeleteFiles("*.*");
  EXPECT_FALSE(FileExists(folder.Join("out/B.TXT")));
  EXPECT_TRUE(FileExists(folder.Join("out/.KEEP")));
  EXPECT_TRUE(FileExists(folder.Join("out/SUB/C.BMP")));
  EXPECT_EQ(RaisedNumber([] { DeleteFiles("*.*"); }), 53);  // nothing left to match
  EXPECT_EQ(RaisedNumber([] { DeleteFiles("NOSUB\\*.*"); }), 76);
}

// A read-only file (no write permission for its owner, whoever runs the
// program), itself or behind a link, stops the deletion before any file goes.
TEST_F(DosFilesTest, AReadOnlyFileStopsTheDeletionBeforeItStarts) {
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a link" : "the file itself");
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    std::filesystem::remove_all(folder.Join("out"));
    Folder("out");
    for (const char* name : {"out/A.BMP", "out/B.BMP", "out/C.BMP"}) Put(name);
    Put("PROTECTED.BMP");
    ASSERT_EQ(chmod(folder.Join(throughLink ? "PROTECTED.BMP" : "out/B.BMP").c_str(), 0444), 0);
    if (throughLink) Link("../PROTECTED.BMP", "out/LINK.BMP");
    EXPECT_EQ(RaisedNumber([] { DeleteFiles("OUT\\*.*"); }), 75);
    for (const char* name : {"out/A.BMP", "out/B.BMP", "out/C.BMP"}) EXPECT_TRUE(FileExists(folder.Join(name))) << name;
    ASSERT_EQ(chmod(folder.Join(throughLink ? "PROTECTED.BMP" : "out/B.BMP").c_str(), 0644), 0);
  }
  DeleteFiles("OUT\\*.*");
  EXPECT_FALSE(FileExists(folder.Join("out/A.BMP")));
}

// A new file is seen only once it is named, never under a name any entry
// holds, and nothing of it stays when it is closed without a name.
TEST_F(DosFilesTest, ANewFileIsNamedOnlyWhenWholeAndNeverOverwrites) {
  Put("OLD.BMP", "keep me");
  Link("ELSEWHERE.BMP", "DANGLING.BMP");
  Folder("FOLDER.BMP");
  ASSERT_EQ(mkfifo(folder.Join("PIPE.BMP").c_str(), 0666), 0);
  const std::vector<std::string> before = Sorted(SearchAll("*.*", kEveryEntry));
  CreateNewFile();
  WriteBytes(std::vector<uint8_t>{'n', 'e', 'w'});
  EXPECT_EQ(Sorted(SearchAll("*.*", kEveryEntry)), before);
  for (const char* taken : {"OLD.BMP", "DANGLING.BMP", "FOLDER.BMP", "PIPE.BMP"}) {
    EXPECT_FALSE(CloseNewFile(taken)) << taken;
  }
  EXPECT_EQ(ReadFileText(folder.Join("OLD.BMP")), "keep me");
  EXPECT_FALSE(FileExists(folder.Join("ELSEWHERE.BMP")));
  EXPECT_TRUE(CloseNewFile("NEW.BMP"));
  EXPECT_EQ(ReadFileText(folder.Join("NEW.BMP")), "new");
  EXPECT_EQ(RaisedNumber([] { CloseFile(); }), 51);  // closed by its naming

  CreateNewFile();
  WriteBytes(std::vector<uint8_t>(100, 1));
  CloseFile();
  std::vector<std::string> after = before;
  after.push_back("NEW.BMP");
  // Hidden entries included: nothing was left behind.
  EXPECT_EQ(Sorted(SearchAll("*.*", kEveryEntry)), Sorted(after));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 5);
}

TEST_F(DosFilesTest, WrittenBytesArriveWholeAndCountAsPosition) {
  std::vector<uint8_t> block(200000);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + i / 251);
  CreateNewFile();
  EXPECT_EQ(FilePosition(), 0u);
  WriteBytes(std::span<const uint8_t>(block).first(54));
  WriteBytes(std::span<const uint8_t>(block).subspan(54));
  EXPECT_EQ(FilePosition(), block.size());
  EXPECT_EQ(FileLength(), block.size());
  EXPECT_EQ(RaisedNumber([] { uint8_t b; ReadBytes(&b, 1); }), 51);  // open for writing only
  EXPECT_TRUE(CloseNewFile("NEW.BMP"));
  EXPECT_EQ(ReadFileBytes(folder.Join("NEW.BMP")), block);
  EXPECT_EQ(RaisedNumber([] { CloseFile(); }), 51);  // nothing open any more
}

TEST_F(DosFilesTest, ReadsAreBufferedAcrossBlocksAndShortAtTheEnd) {
  // Longer than the read-ahead, and not a multiple of the pieces.
  std::string content;
  for (int i = 0; i < 70001; ++i) content += static_cast<char>('a' + i % 23);
  Put("BIG.BIN", content);
  for (std::size_t piece : {1u, 2u, 4u, 4096u, 100000u}) {
    EXPECT_EQ(ReadThrough("BIG.BIN", piece), content) << piece;
  }
  OpenBinaryForReading("BIG.BIN");
  EXPECT_EQ(FileLength(), content.size());
  uint8_t bytes[4];
  EXPECT_EQ(FilePosition(), 0u);
  EXPECT_EQ(ReadBytes(bytes, 2), 2u);
  EXPECT_EQ(FilePosition(), 2u);
  std::vector<uint8_t> rest(content.size());
  EXPECT_EQ(ReadBytes(rest.data(), content.size() - 3), content.size() - 3);
  EXPECT_EQ(FilePosition(), content.size() - 1);
  EXPECT_EQ(ReadBytes(bytes, 4), 1u);
  EXPECT_EQ(bytes[0], static_cast<uint8_t>(content.back()));
  EXPECT_EQ(ReadBytes(bytes, 4), 0u);
  EXPECT_EQ(FilePosition(), content.size());
  CloseFile();
}

TEST_F(DosFilesTest, FileLengthIsClampedToThirtyTwoBits) {
  const int fd = open(folder.Join("HUGE.BIN").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  const bool sparse = ftruncate(fd, 0x100000005LL) == 0;
  close(fd);
  if (!sparse) GTEST_SKIP() << "the temporary folder holds no file of 4 GiB";
  OpenBinaryForReading("HUGE.BIN");
  EXPECT_EQ(FileLength(), 0xFFFFFFFFu);
  CloseFile();
}

TEST_F(DosFilesTest, AFullDiskIsError61AndNothingOfTheFileStays) {
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit small{1000, saved.rlim_max};
  auto* savedSignal = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  CreateNewFile();
  const std::vector<uint8_t> block(4000, 9);
  const int number = RaisedNumber([&] { WriteBytes(block); });
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);
  EXPECT_EQ(number, 61);
  CloseFile();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 0);
}

std::size_t OpenHandleCount() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    static_cast<void>(entry);
    ++count;
  }
  return count;
}

TEST_F(DosFilesTest, NoHandleIsLeftOpenOnAnyWayOut) {
  Folder("out");
  Folder("out/SUB");
  Put("PLAIN.BMP");
  ASSERT_EQ(mkfifo(folder.Join("PIPE").c_str(), 0666), 0);
  const std::size_t before = OpenHandleCount();
  EXPECT_EQ(RaisedNumber([] { OpenBinaryForReading("PIPE"); }), 53);
  EXPECT_EQ(RaisedNumber([] { OpenBinaryForReading("OUT"); }), 53);
  EXPECT_EQ(RaisedNumber([] { DeleteFiles("OUT\\*.*"); }), 53);
  CreateNewFile();
  EXPECT_FALSE(CloseNewFile("PLAIN.BMP"));
  CloseFile();
  EXPECT_FALSE(SearchAll("*.*", kPlainFilesAndFolders).empty());
  const DirectoryMark mark = MarkCurrentDirectory();
  ChangeDirectory("OUT\\SUB");
  EXPECT_TRUE(IsFolderDirectlyInside(mark, "OUT\\SUB"));
  EXPECT_FALSE(IsFolderDirectlyInside(mark, "OUT\\NOPE"));
  ReturnToDirectory(mark);
  // Opening a second file closes the first.
  OpenBinaryForReading("PLAIN.BMP");
  OpenBinaryForReading("plain.bmp");
  CloseFile();
  TheFileFaults.FileOperationCount = 0;
  TheFileFaults.FileFaultAt = 1;
  TheFileFaults.FileFaultErrno = EMFILE;
  EXPECT_EQ(RaisedNumber([] { DeleteFiles("*.*"); }), 67);
  EXPECT_EQ(OpenHandleCount(), before);
  EXPECT_TRUE(FileExists(folder.Join("PLAIN.BMP")));
}

// The whole program in a folder holding a FIFO and a device under picture
// names: it neither hangs nor takes them, and finds a picture in lower case.
TEST(DosFilesEndToEndTest, OnlyRealPicturesAreTakenAndNothingHangs) {
  TempFolder folder;
  ASSERT_EQ(mkfifo(folder.Join("PIPE.BMP").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", folder.Join("DEVICE.BMP").c_str()), 0);
  WriteFileBytes(folder.Join("pic.bmp"), MakeBmp(2, 2, {{1, 2, 3}}, {0, 0, 0, 0}));
  const std::string here = std::filesystem::canonical(folder.path).string();

  const RunResult collected = RunHeadless(folder.path, {}, "OUT\n\n");
  EXPECT_EQ(collected.status, 0) << collected.output << collected.errors;
  EXPECT_NE(collected.output.find("1 BMP-File(s) Detected"), std::string::npos) << collected.output;
  EXPECT_NE(collected.output.find("Analyse: Analysing PIC.BMP\n"), std::string::npos) << collected.output;
  EXPECT_EQ(collected.output.find("Analysing PIPE"), std::string::npos) << collected.output;

  const RunResult named = RunHeadless(folder.path, {"PIPE.BMP", "device.bmp"}, "OUT2\n\n\n");
  EXPECT_EQ(named.status, 0) << named.output << named.errors;
  for (const char* name : {"/PIPE.BMP", "/DEVICE.BMP"}) {
    EXPECT_NE(named.output.find(here + name + " does not exist!"), std::string::npos) << named.output;
  }
}

TEST(DosErrorNumberTest, HostErrorsMapToDosNumbers) {
  struct Case {
    int hostErrno;
    bool missingPath;
    int number;
  };
  const Case cases[] = {
      {ENOENT, false, 53}, {ENOENT, true, 76},  {ENOTDIR, false, 76}, {ENAMETOOLONG, false, 76},
      {EACCES, false, 75}, {EPERM, false, 75},  {EEXIST, false, 75},  {EISDIR, false, 75},
      {EROFS, false, 70},  {EBUSY, false, 70},  {ETXTBSY, false, 70}, {EMFILE, false, 67},
      {ENFILE, false, 67}, {ENXIO, false, 68},  {ENODEV, false, 68},  {EIO, false, 57},
      {ENOSPC, false, 61}, {EFBIG, false, 61},  {EDQUOT, false, 61},  {ENOMEM, false, 7},
      {EXDEV, false, 74},  {EBADF, false, 51},  {EINVAL, false, 51},  {ELOOP, false, 75},
      {EAGAIN, true, 75},  {EACCES, true, 75},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorNumber(c.hostErrno, c.missingPath), c.number) << c.hostErrno << " " << c.missingPath;
  }
}

TEST_F(DosFilesTest, TheMarkReturnsToTheFolderEvenAfterARename) {
  Folder("A");
  Folder("A/INNER");
  ChangeDirectory("A");
  const DirectoryMark mark = MarkCurrentDirectory();
  ChangeDirectory("INNER");
  ASSERT_EQ(rename(folder.Join("A").c_str(), folder.Join("B").c_str()), 0);
  ReturnToDirectory(mark);
  EXPECT_EQ(CurrentDirectory(), here + "/B");
}

TEST_F(DosFilesTest, FolderDirectlyInsideIsTheRealFolderOfThatName) {
  Folder("out");
  Folder("OTHER");
  Folder("ELSEWHERE");
  Put("FILE");
  Link("ELSEWHERE", "LINKED");
  Folder("out/Deeper");
  Folder("ELSEWHERE/DEEPER");
  const DirectoryMark parent = MarkCurrentDirectory();
  struct Case {
    std::string enter;  // the folder made current
    std::string name;   // the name asked about
    bool inside;
  };
  const Case cases[] = {
      {"out", "OUT", true},          // ignoring case
      {"out", "out", true},
      {"OTHER", "OUT", false},       // another folder is current
      {"ELSEWHERE", "LINKED", false},  // a link to the current folder is not the folder
      {"out", "out/", false},
      {"out/Deeper", "OUT\\DEEPER", true},   // folder by folder, each a real one
      {"out/Deeper", "DEEPER", false},
      {"ELSEWHERE/DEEPER", "LINKED\\DEEPER", false},
      {"out", "OUT\\..\\OUT", false},
      {"out", "NOPE", false},
      {"out", "FILE", false},
      {".", ".", false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    ChangeDirectory(c.enter);
    EXPECT_EQ(IsFolderDirectlyInside(parent, c.name), c.inside) << c.enter << " " << c.name;
  }
  ReturnToDirectory(parent);
  EXPECT_EQ(CurrentDirectory(), here);
}

TEST_F(DosFilesTest, AnInjectedFaultFailsThatOperationWithItsNumber) {
  Put("IN.BMP", "abcdef");
  Folder("SUB");
  struct Case {
    long at;        // the operation that fails, counted from 1
    int hostErrno;
    int number;     // what the sequence raises
  };
  // The sequence, each operation under the name the fault reports it by.
  const char* const kSequence[] = {"OpenBinaryForReading", "ReadBytes",       "FilePosition", "FileLength",
                                   "CloseFile",            "ChangeDirectory", "MakeDirectory"};
  const Case cases[] = {
      {1, ENOENT, 53}, {1, EACCES, 75}, {2, EIO, 57},    {3, EBADF, 51},
      {4, EIO, 57},    {5, EIO, 57},    {6, ENOENT, 76}, {7, EROFS, 70},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    RaisedNumber([] { CloseFile(); });
    TheFileFaults.FileOperationCount = 0;
    TheFileFaults.FileFaultAt = c.at;
    TheFileFaults.FileFaultErrno = c.hostErrno;
    const int number = RaisedNumber([] {
      uint8_t bytes[2];
      OpenBinaryForReading("IN.BMP");
      ReadBytes(bytes, 2);
      FilePosition();
      FileLength();
      CloseFile();
      ChangeDirectory("SUB");
      MakeDirectory("NEW");
    });
    TheFileFaults.FileFaultAt = 0;
    EXPECT_EQ(number, c.number) << c.at;
    EXPECT_EQ(TheFileFaults.FileOperationCount, c.at);  // nothing ran after the failure
    ASSERT_NE(TheFileFaults.FaultedOperation, nullptr);
    EXPECT_STREQ(TheFileFaults.FaultedOperation, kSequence[c.at - 1]) << c.at;
    TheFileFaults.FaultedOperation = nullptr;
  }
  EXPECT_FALSE(FileExists(folder.Join("SUB/NEW")));
  // Only that one operation fails.
  ASSERT_EQ(chdir(folder.path.c_str()), 0);
  TheFileFaults.FileOperationCount = 0;
  TheFileFaults.FileFaultAt = 2;
  TheFileFaults.FileFaultErrno = EIO;
  EXPECT_EQ(RaisedNumber([] { CreateNewFile(); WriteBytes(std::vector<uint8_t>(8, 1)); }), 57);
  EXPECT_EQ(RaisedNumber([] { WriteBytes(std::vector<uint8_t>(3, 1)); CloseNewFile("OUT.BMP"); }), -1);
  EXPECT_EQ(ReadFileBytes(folder.Join("OUT.BMP")).size(), 3u);
}

TEST_F(DosFilesTest, AFaultedSearchFindsNothingOrRaises) {
  Put("A.BMP");
  Put("B.BMP");
  struct Case {
    int hostErrno;
    int number;  // -1: the search just finds nothing
  };
  const Case cases[] = {{ENOENT, -1}, {ENOTDIR, -1}, {EACCES, 75}, {EMFILE, 67}};
  for (const Case& c : cases) {
    TheFileFaults.FileOperationCount = 0;
    TheFileFaults.FileFaultAt = 1;
    TheFileFaults.FileFaultErrno = c.hostErrno;
    std::string found = "unset";
    EXPECT_EQ(RaisedNumber([&] { found = FindFirstFile("*.BMP", kPlainFiles); }), c.number);
    if (c.number < 0) {
      EXPECT_EQ(found, "");
    }
  }
  // A fault in the middle of a search: the names still come after it.
  TheFileFaults.FileOperationCount = 0;
  TheFileFaults.FileFaultAt = 2;
  TheFileFaults.FileFaultErrno = EIO;
  EXPECT_NE(FindFirstFile("*.BMP", kPlainFiles), "");
  EXPECT_EQ(RaisedNumber([] { FindNextFile(); }), 57);
  TheFileFaults.FileFaultAt = 0;
  EXPECT_NE(FindNextFile(), "");
  EXPECT_EQ(FindNextFile(), "");
  // Faults in the other directory operations.
  TheFileFaults.FileOperationCount = 0;
  TheFileFaults.FileFaultAt = 1;
  TheFileFaults.FileFaultErrno = ENOMEM;
  EXPECT_EQ(RaisedNumber([] { CurrentDirectory(); }), 7);
  TheFileFaults.FileFaultAt = 2;
  TheFileFaults.FileFaultErrno = EIO;
  EXPECT_EQ(RaisedNumber([] { DeleteFiles("*.BMP"); }), 57);
  EXPECT_TRUE(FileExists(folder.Join("A.BMP")));
  TheFileFaults.FileFaultAt = 3;
  TheFileFaults.FileFaultErrno = EMFILE;
  EXPECT_EQ(RaisedNumber([] { MarkCurrentDirectory(); }), 67);
}

}  // namespace
