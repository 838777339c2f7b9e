// Whole-or-nothing files, on both routes (the unnamed temporary and the
// hidden name): what a link makes, the names it refuses, and what is left in
// the folder after a discard, a failed write, exit() and signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/whole_file.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

enum class Route { Unnamed, Hidden };

const char* RouteName(Route route) { return route == Route::Unnamed ? "unnamed" : "hidden"; }

int Begin(Route route, int folder, WholeFile& file) {
  return route == Route::Unnamed ? BeginWholeFile(folder, file) : BeginHiddenWholeFile(folder, file);
}

// The names in the folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> Bytes(std::size_t count) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// A folder with its handle open.
struct OpenFolder {
  TempFolder folder;
  int fd = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ~OpenFolder() { close(fd); }
};

// Runs body in a child process and returns its wait status.
template <typename Body>
int InChild(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

const Route kRoutes[] = {Route::Unnamed, Route::Hidden};

TEST(WholeFileTest, LinkedFileHoldsEveryByteAndNothingElseIsLeft) {
  for (const Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    OpenFolder at;
    WholeFile file;
    ASSERT_EQ(Begin(route, at.fd, file), 0);
    // The caller's handle is not needed any more once the file is begun.
    const int spare = dup(at.fd);
    close(at.fd);
    at.fd = spare;
    const std::vector<uint8_t> bytes = Bytes(65078);
    ASSERT_EQ(WriteWholeFile(file, std::span(bytes).first(54)), 0);
    ASSERT_EQ(WriteWholeFile(file, std::span(bytes).subspan(54)), 0);
    if (route == Route::Unnamed) {
      EXPECT_EQ(Names(at.folder.path), std::vector<std::string>{});
    }
    ASSERT_EQ(LinkWholeFile(file, "PICTUR_0.BMP"), 0);
    EXPECT_TRUE(file.linked);
    EXPECT_TRUE(file.synced);
    EXPECT_EQ(file.handle, -1);
    EXPECT_EQ(Names(at.folder.path), std::vector<std::string>{"PICTUR_0.BMP"});
    EXPECT_EQ(ReadFileBytes(at.folder.Join("PICTUR_0.BMP")), bytes);
    struct stat info;
    ASSERT_EQ(stat(at.folder.Join("PICTUR_0.BMP").c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1u);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    // A finished file has nothing left to discard or link.
    DiscardWholeFile(file);
    EXPECT_EQ(LinkWholeFile(file, "OTHER.BMP"), EBADF);
    EXPECT_EQ(Names(at.folder.path), std::vector<std::string>{"PICTUR_0.BMP"});

    // A caller that syncs its files itself gets them linked all the same.
    ASSERT_EQ(Begin(route, at.fd, file), 0);
    file.durable = false;
    ASSERT_EQ(WriteWholeFile(file, bytes), 0);
    ASSERT_EQ(LinkWholeFile(file, "PICTUR_1.BMP"), 0);
    EXPECT_TRUE(file.linked);
    EXPECT_FALSE(file.synced);
    EXPECT_EQ(ReadFileBytes(at.folder.Join("PICTUR_1.BMP")), bytes);
  }
}

// Every kind of entry holds its name: the link refuses it, the entry stays
// as it was, and the same file can then go under the next free name.
TEST(WholeFileTest, TakenNamesOfEveryKindAreRefusedAndKept) {
  enum class Entry { File, Folder, DanglingLink, LinkToFile, Fifo };
  struct Case {
    const char* what;
    Entry entry;
  };
  const Case cases[] = {{"file", Entry::File},
                        {"folder", Entry::Folder},
                        {"dangling link", Entry::DanglingLink},
                        {"link to a file", Entry::LinkToFile},
                        {"FIFO", Entry::Fifo}};
  for (const Route route : kRoutes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(RouteName(route)) + ", " + c.what);
      OpenFolder at;
      const std::string taken = at.folder.Join("PICTUR_0.BMP");
      switch (c.entry) {
        case Entry::File: WriteFileBytes(taken, {'o', 'l', 'd'}); break;
        case Entry::Folder: ASSERT_EQ(mkdir(taken.c_str(), 0755), 0); break;
        case Entry::DanglingLink: ASSERT_EQ(symlink("NOWHERE", taken.c_str()), 0); break;
        case Entry::LinkToFile:
          WriteFileBytes(at.folder.Join("TARGET"), {'o', 'l', 'd'});
          ASSERT_EQ(symlink("TARGET", taken.c_str()), 0);
          break;
        case Entry::Fifo: ASSERT_EQ(mkfifo(taken.c_str(), 0644), 0); break;
      }
      struct stat before;
      ASSERT_EQ(lstat(taken.c_str(), &before), 0);

      WholeFile file;
      ASSERT_EQ(Begin(route, at.fd, file), 0);
      const std::vector<uint8_t> bytes = Bytes(1078);
      ASSERT_EQ(WriteWholeFile(file, bytes), 0);
      EXPECT_EQ(LinkWholeFile(file, "PICTUR_0.BMP"), EEXIST);
      EXPECT_FALSE(file.linked);
      struct stat after;
      ASSERT_EQ(lstat(taken.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      if (c.entry == Entry::File || c.entry == Entry::LinkToFile) {
        EXPECT_EQ(ReadFileText(taken), "old");
      }

      ASSERT_EQ(LinkWholeFile(file, "PICTUR_1.BMP"), 0);
      EXPECT_EQ(ReadFileBytes(at.folder.Join("PICTUR_1.BMP")), bytes);
      for (const std::string& name : Names(at.folder.path)) EXPECT_NE(name.front(), '.') << name;
    }
  }
}

// A file given up, one whose write failed at a file-size limit, and one left
// when the process calls exit(): nothing stays in the folder.
TEST(WholeFileTest, NothingIsLeftOfAFileThatIsNotLinked) {
  for (const Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    {
      OpenFolder at;
      WholeFile file;
      ASSERT_EQ(Begin(route, at.fd, file), 0);
      ASSERT_EQ(WriteWholeFile(file, Bytes(3000)), 0);
      DiscardWholeFile(file);
      EXPECT_EQ(Names(at.folder.path), std::vector<std::string>{});
      EXPECT_EQ(WriteWholeFile(file, Bytes(1)), EBADF);
      DiscardWholeFile(file);
    }
    {
      OpenFolder at;
      const int status = InChild([&] {
        const rlimit limit{1000, 1000};
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        WholeFile file;
        if (Begin(route, at.fd, file) != 0) _exit(10);
        if (WriteWholeFile(file, Bytes(3000)) != EFBIG) _exit(11);
        DiscardWholeFile(file);
      });
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(Names(at.folder.path), std::vector<std::string>{});
    }
    {
      OpenFolder at;
      const int status = InChild([&] {
        WholeFile file;
        if (Begin(route, at.fd, file) != 0) _exit(10);
        if (WriteWholeFile(file, Bytes(3000)) != 0) _exit(11);
        std::exit(0);
      });
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(Names(at.folder.path), std::vector<std::string>{});
    }
  }
}

// A signal that ends the process in the middle of a file: the unnamed
// temporary vanishes with the process whatever the signal; the hidden name
// is removed by SIGTERM, SIGINT and SIGHUP, and only SIGKILL leaves it
// (under its hidden name). A process that handles the signal itself goes
// on, and its file with it.
TEST(WholeFileTest, SignalsLeaveNoTemporaryBehind) {
  struct Case {
    Route route;
    int signal;
    bool hiddenLeft;
  };
  const Case cases[] = {
      {Route::Unnamed, SIGTERM, false}, {Route::Unnamed, SIGKILL, false}, {Route::Hidden, SIGTERM, false},
      {Route::Hidden, SIGINT, false},   {Route::Hidden, SIGHUP, false},   {Route::Hidden, SIGKILL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RouteName(c.route)) + ", signal " + std::to_string(c.signal));
    OpenFolder at;
    const int status = InChild([&] {
      WholeFile file;
      if (Begin(c.route, at.fd, file) != 0) _exit(10);
      if (WriteWholeFile(file, Bytes(3000)) != 0) _exit(11);
      raise(c.signal);
      _exit(12);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    const std::vector<std::string> left = Names(at.folder.path);
    if (c.hiddenLeft) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_TRUE(left[0].starts_with(".huesmith-") && left[0].ends_with(".tmp")) << left[0];
    } else {
      EXPECT_EQ(left, std::vector<std::string>{});
    }
  }

  OpenFolder at;
  const int status = InChild([&] {
    static volatile sig_atomic_t handled = 0;
    signal(SIGTERM, [](int) { handled = 1; });
    WholeFile file;
    if (BeginHiddenWholeFile(at.fd, file) != 0) _exit(10);
    raise(SIGTERM);
    if (handled != 1) _exit(11);
    if (WriteWholeFile(file, Bytes(10)) != 0 || LinkWholeFile(file, "KEPT.BMP") != 0) _exit(12);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Names(at.folder.path), std::vector<std::string>{"KEPT.BMP"});
}

// Replacing: the old file stays whole until the new one takes its name in
// one step. A signal in the window between the two steps (forced here by
// sending it there) removes the hidden name as it removes any temporary;
// only SIGKILL leaves it, a whole file under its hidden name.
TEST(WholeFileTest, ReplacementLeavesTheOldFileOrTheNewOneAndNothingElse) {
  for (const Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    OpenFolder at;
    const std::string target = at.folder.Join("PIC.BMP");
    WriteFileBytes(target, {'o', 'l', 'd'});
    const std::string link = at.folder.Join("LINK.BMP");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    WholeFile file;
    ASSERT_EQ(Begin(route, at.fd, file), 0);
    ASSERT_EQ(WriteWholeFile(file, Bytes(500)), 0);
    ASSERT_EQ(ReplaceWholeFile(file, "PIC.BMP"), 0);
    EXPECT_TRUE(file.linked);
    EXPECT_EQ(ReadFileBytes(target), Bytes(500));
    // A link is replaced as an entry: its target is not written through it.
    ASSERT_EQ(Begin(route, at.fd, file), 0);
    ASSERT_EQ(WriteWholeFile(file, Bytes(20)), 0);
    ASSERT_EQ(ReplaceWholeFile(file, "LINK.BMP"), 0);
    EXPECT_EQ(ReadFileBytes(target), Bytes(500));
    EXPECT_EQ(ReadFileBytes(link), Bytes(20));
    // A free name is made; a folder is not replaced, and the file stays to be discarded.
    ASSERT_EQ(Begin(route, at.fd, file), 0);
    ASSERT_EQ(WriteWholeFile(file, Bytes(7)), 0);
    ASSERT_EQ(mkdir(at.folder.Join("SUB").c_str(), 0755), 0);
    EXPECT_NE(ReplaceWholeFile(file, "SUB"), 0);
    EXPECT_FALSE(file.linked);
    DiscardWholeFile(file);
    EXPECT_EQ(Names(at.folder.path), (std::vector<std::string>{"LINK.BMP", "PIC.BMP", "SUB"}));
  }

  struct Case {
    int signal;
    bool hiddenLeft;
  };
  for (const Route route : kRoutes) {
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGKILL, true}}) {
      SCOPED_TRACE(std::string(RouteName(route)) + ", signal " + std::to_string(c.signal));
      OpenFolder at;
      WriteFileBytes(at.folder.Join("PIC.BMP"), {'o', 'l', 'd'});
      const int status = InChild([&] {
        WholeFile file;
        if (Begin(route, at.fd, file) != 0 || WriteWholeFile(file, Bytes(3000)) != 0) _exit(10);
        if (StageWholeFileReplacement(file) != 0) _exit(11);
        raise(c.signal);
        _exit(CompleteWholeFileReplacement(file, "PIC.BMP") == 0 ? 12 : 13);
      });
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
      EXPECT_EQ(ReadFileText(at.folder.Join("PIC.BMP")), "old");
      const std::vector<std::string> left = Names(at.folder.path);
      if (c.hiddenLeft) {
        ASSERT_EQ(left.size(), 2u);
        EXPECT_TRUE(left[0].starts_with(".huesmith-") && left[0].ends_with(".tmp")) << left[0];
        EXPECT_EQ(ReadFileBytes(at.folder.Join(left[0])), Bytes(3000));
      } else {
        EXPECT_EQ(left, std::vector<std::string>{"PIC.BMP"});
      }
    }
  }
}

TEST(WholeFileTest, HostErrorsComeBackAsErrno) {
  WholeFile file;
  EXPECT_EQ(BeginWholeFile(-1, file), EBADF);
  EXPECT_EQ(file.handle, -1);
  EXPECT_EQ(BeginHiddenWholeFile(-1, file), EBADF);
  // A folder removed under a file: the link cannot make its name.
  for (const Route route : kRoutes) {
    SCOPED_TRACE(RouteName(route));
    TempFolder parent;
    const std::string gone = parent.Join("GONE");
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    const int fd = open(gone.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(Begin(route, fd, file), 0);
    close(fd);
    if (route == Route::Hidden) {
      // The hidden temporary stands in the folder; it goes with the folder.
      for (const auto& entry : fs::directory_iterator(gone)) fs::remove(entry.path());
    }
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    EXPECT_EQ(LinkWholeFile(file, "X.BMP"), ENOENT);
    EXPECT_FALSE(file.linked);
    DiscardWholeFile(file);
  }
}

}  // namespace
