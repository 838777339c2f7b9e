// The error report: its layout, the picture line with or without the current
// directory, and the area in which the failure happened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/error_trap.h"
#include "bmp/current_picture.h"
#include "host/display_headless.h"
#include "pc/area.h"
#include "pc/file_faults.h"
#include "tests/test_support.h"

namespace {

std::string Report(const std::string& picture, int error, int area) {
  return "(" + picture + ")\n\nError: # " + std::to_string(error) + "  in Area # " + std::to_string(area) +
         " \n\n"
         "Please email those numbers and what you did before they appeared\n"
         "to huesmith@example.org\n\n"
         "Thank you!\n\n"
         "Terminated...\n";
}

TEST(ErrorTrapTest, UnreadablePictureIsReportedInTheReadersArea) {
  struct Case {
    std::string word;      // as typed on the command line
    std::string file;      // where the picture lies
    std::string listed;    // the name as the list holds it
    bool withDirectory;    // the report puts the current directory in front
  };
  const Case cases[] = {
      {"locked.bmp", "LOCKED.BMP", "LOCKED.BMP", true},
      {"sub/locked.bmp", "SUB/LOCKED.BMP", "SUB/LOCKED.BMP", false},
      {"sub\\locked.bmp", "SUB/LOCKED.BMP", "SUB\\LOCKED.BMP", false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    mkdir(folder.Join("SUB").c_str(), 0777);
    WriteFileBytes(folder.Join(c.file), MakeBmp(4, 4, {{1, 2, 3}}, {}));
    chmod(folder.Join(c.file).c_str(), 0);
    RunOptions options;
    options.asNobody = true;  // root would read it anyway
    const RunResult run = RunHeadless(folder.path, {c.word}, "OUT\n", options);
    const std::string shown =
        (c.withDirectory ? std::filesystem::canonical(folder.path).string() + "/" : "") + c.listed;
    EXPECT_TRUE(run.output.ends_with("Analyse: Analysing " + c.listed + "\n" + Report(shown, 75, 30)))
        << c.word << "\n" << run.output << run.errors;
    EXPECT_EQ(run.status, 1) << c.word;
  }
}

// The report must come out even when the current directory cannot be read:
// it then shows the picture name alone. The transcript goes to standard
// error here so that the death test can see it.
TEST(ErrorTrapDeathTest, ReportWithoutTheCurrentDirectoryWhenItCannotBeRead) {
  struct Case {
    std::string picture;
    std::string firstLine;
  };
  const Case cases[] = {{"", "\\(\\)"}, {"PIC.BMP", "\\(PIC\\.BMP\\)"}};
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          TranscriptToStandardOutput = true;
          TheJob.CurrentPicture = c.picture;
          AreaNumber = Area::Editor;
          TheFileFaults.FileOperationCount = 0;
          TheFileFaults.FileFaultAt = 1;  // CurrentDirectory is the report's first file operation
          TheFileFaults.FileFaultErrno = EIO;
          ReportError(75);
        },
        testing::ExitedWithCode(1), "^" + c.firstLine + "\n\nError: # 75  in Area # 40 \n");
  }
}

}  // namespace
