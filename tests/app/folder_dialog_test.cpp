// The output folder dialog, end to end: every answer and menu key, and what
// happens to the folder on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace {

const std::string kOpening =
    "DirCheck:Please enter the directory name for the new BMP's (max 8 chars).\n"
    "(press <ENTER> to cancel)\n";
const std::string kMenu = "[N]ew name/[D]elete/[A]dd/exit - (N/D/A/ESC) >";
const std::string kTerminated = "\n\nTerminated...\n";

std::string RealPath(const std::string& path) { return std::filesystem::canonical(path).string(); }

// The command line names one missing picture: once the dialog has returned,
// the reader refuses it and the last key of the script answers the refusal.
RunResult RunDialog(const TempFolder& folder, const std::string& keys, const RunOptions& options = {}) {
  return RunHeadless(folder.path, {"gone.bmp"}, keys + "x", options);
}

// What the dialog wrote: from "DirCheck:" up to the reader's first line.
std::string DialogPart(const std::string& transcript) {
  const std::size_t start = transcript.find("DirCheck:");
  if (start == std::string::npos) return "";
  const std::size_t end = transcript.find("\nAnalyse: Analysing", start);
  return transcript.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder with two plain files, a hidden file and a sub-folder holding a file.
void FillFolder(const std::string& path) {
  mkdir(path.c_str(), 0755);
  WriteFileBytes(path + "/PICTUR_0.BMP", {1, 2, 3});
  WriteFileBytes(path + "/notes.txt", {4});
  WriteFileBytes(path + "/.hidden", {5});
  mkdir((path + "/SUB").c_str(), 0755);
  WriteFileBytes(path + "/SUB/KEEP.BMP", {6});
}

struct AnswerCase {
  const char* what;
  std::string keys;
  std::string dialog;  // what the dialog writes after its two opening lines
  int status;
  const char* created;  // the folder that must exist afterwards, or nullptr
};

TEST(FolderDialogTest, AnswersForANewFolder) {
  const std::string creating = "\n\n\nDirCheck: Creating Folder ";
  const AnswerCase cases[] = {
      {"lower case", "out\n", ">out" + creating + "OUT\n", 0, "OUT"},
      {"nine letters", "abcdefghi\n", ">abcdefghi" + creating + "ABCDEFGH\n", 0, "ABCDEFGH"},
      {"leading blanks, comma", "   new,old\n", ">   new,old" + creating + "NEW\n", 0, "NEW"},
      {"quoted", "\"my dir\"\n", ">\"my dir\"" + creating + "MY DIR\n", 0, "MY DIR"},
      {"erased and retyped", "ab{BS}{BS}ok\n", ">ab\b \b\b \bok" + creating + "OK\n", 0, "OK"},
      // A DOS name never ends in a blank: "OUT " is OUT, also after the cut to 8.
      {"trailing blanks", "out  \n", ">out  " + creating + "OUT\n", 0, "OUT"},
      {"a blank at the cut", "abcdefg hij\n", ">abcdefg hij" + creating + "ABCDEFG\n", 0, "ABCDEFG"},
      {"quoted blanks", "\"  \"\n", ">\"  \"" + kTerminated, 2, nullptr},
      {"empty answer", "\n", ">" + kTerminated, 2, nullptr},
      {"only blanks", "   \n", ">   " + kTerminated, 2, nullptr},
  };
  for (const AnswerCase& c : cases) {
    TempFolder folder;
    const RunResult run = RunDialog(folder, c.keys);
    EXPECT_EQ(DialogPart(run.output), kOpening + c.dialog) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.errors;
    if (c.created != nullptr) {
      EXPECT_TRUE(IsFolder(folder.Join(c.created))) << c.what;
      // The folder made is the one named, and no other.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1) << c.what;
    }
    if (c.status == 2) {
      EXPECT_EQ(run.output.find("Analyse:"), std::string::npos) << c.what;
    }
  }
}

TEST(FolderDialogTest, MenuForAnExistingFolder) {
  const AnswerCase cases[] = {
      {"A keeps the files", "OUT\nA", "A\n", 0, nullptr},
      {"a as typed", "OUT\na", "a\n", 0, nullptr},
      // F7 and F10 have the scan codes of 'A' and 'D': only their zero may count.
      {"other keys ignored unechoed", "OUT\nxq1 {UP}{F1}{DEL}{F7}{F10}{ENTER}{TAB}a", "a\n", 0, nullptr},
      {"Esc", "OUT\n{ESC}", kTerminated, 2, nullptr},
      {"N then a new name", "OUT\nn new\n",
       "n\n\nTry another one\n> new\n\n\nDirCheck: Creating Folder NEW\n", 0, "NEW"},
      {"N then an existing name", "OUT\nNout\nA", "N\n\nTry another one\n>out\n\n{EXISTS}A\n", 0, nullptr},
      {"N then an empty answer", "OUT\nN\n", "N\n\nTry another one\n>" + kTerminated, 2, nullptr},
      {"N then the name with a blank", "OUT\nNout \nA", "N\n\nTry another one\n>out \n\n{EXISTS}A\n", 0, nullptr},
  };
  for (const AnswerCase& c : cases) {
    TempFolder folder;
    FillFolder(folder.Join("OUT"));
    const std::string exists = RealPath(folder.path) + "/OUT already exists!\n" + kMenu;
    std::string dialog = c.dialog;
    if (const std::size_t at = dialog.find("{EXISTS}"); at != std::string::npos) dialog.replace(at, 8, exists);
    const RunResult run = RunDialog(folder, c.keys);
    EXPECT_EQ(DialogPart(run.output), kOpening + ">OUT\n\n" + exists + dialog) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.errors;
    if (c.created != nullptr) {
      EXPECT_TRUE(IsFolder(folder.Join(c.created))) << c.what;
    }
    // None of these clears the folder.
    EXPECT_TRUE(FileExists(folder.Join("OUT/PICTUR_0.BMP"))) << c.what;
    EXPECT_TRUE(FileExists(folder.Join("OUT/notes.txt"))) << c.what;
  }
}

TEST(FolderDialogTest, DeleteClearsOnlyThePlainFilesOfTheFolderAsHeld) {
  TempFolder folder;
  // Held in lower case on disk, typed in upper case.
  FillFolder(folder.Join("out"));
  WriteFileBytes(folder.Join("KEEP.BMP"), {7});
  const RunResult run = RunDialog(folder, "OUT\nd");
  EXPECT_EQ(DialogPart(run.output), kOpening + ">OUT\n\n" + RealPath(folder.path) + "/OUT already exists!\n" +
                                        kMenu + "d\n\nDirCheck: Clearing Folder OUT\n");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_FALSE(FileExists(folder.Join("out/PICTUR_0.BMP")));
  EXPECT_FALSE(FileExists(folder.Join("out/notes.txt")));
  EXPECT_TRUE(FileExists(folder.Join("out/.hidden")));
  EXPECT_TRUE(FileExists(folder.Join("out/SUB/KEEP.BMP")));
  EXPECT_TRUE(FileExists(folder.Join("KEEP.BMP")));
  // Back in the starting folder: the reader looks for the picture there.
  EXPECT_NE(run.output.find(RealPath(folder.path) + "/GONE.BMP does not exist!"), std::string::npos);
}

TEST(FolderDialogTest, DeleteOnAFolderWithoutPlainFilesIsNoError) {
  TempFolder folder;
  mkdir(folder.Join("OUT").c_str(), 0755);
  mkdir(folder.Join("OUT/SUB").c_str(), 0755);
  const RunResult run = RunDialog(folder, "OUT\nD");
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_NE(DialogPart(run.output).find("DirCheck: Clearing Folder OUT\n"), std::string::npos);
  EXPECT_TRUE(IsFolder(folder.Join("OUT/SUB")));
}

TEST(FolderDialogTest, DeleteThroughALinkToAFolderElsewhereDeletesNothing) {
  TempFolder folder;
  FillFolder(folder.Join("ELSEWHERE"));
  ASSERT_EQ(symlink("ELSEWHERE", folder.Join("OUT").c_str()), 0);
  const RunResult run = RunDialog(folder, "OUT\nD");
  EXPECT_NE(DialogPart(run.output).find("/OUT already exists!\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_TRUE(FileExists(folder.Join("ELSEWHERE/PICTUR_0.BMP")));
  EXPECT_TRUE(FileExists(folder.Join("ELSEWHERE/notes.txt")));
}

TEST(FolderDialogTest, FailuresOfTheFolderAreReportedInArea20) {
  struct FailureCase {
    const char* what;
    bool plainFileNamedOut;
    std::string keys;
    std::string dialogEnd;
    int error;
    const char* reportedIn;  // the folder the report names, inside the starting one
  };
  const FailureCase cases[] = {
      // A plain file of the name is offered like a folder; entering it fails.
      {"D on a plain file", true, "OUT\nD", "D\n\nDirCheck: Clearing Folder OUT\n", 76, ""},
      // The unprivileged user may not create a folder in a read-only folder.
      {"folder cannot be made", false, "NEW\n", "DirCheck: Creating Folder NEW\n", 75, ""},
      // A read-only file in the folder: DOS refuses to delete it, so nothing is deleted.
      // The check happens inside the folder, which the report names.
      {"D on a folder holding a read-only file", false, "OUT\nD", "D\n\nDirCheck: Clearing Folder OUT\n", 75,
       "/OUT"},
  };
  for (const FailureCase& c : cases) {
    TempFolder folder;
    if (c.plainFileNamedOut) WriteFileBytes(folder.Join("OUT"), {1});
    const bool readOnlyFile = c.keys == "OUT\nD" && !c.plainFileNamedOut;
    if (readOnlyFile) {
      FillFolder(folder.Join("OUT"));
      chmod(folder.Join("OUT/notes.txt").c_str(), 0444);
    }
    RunOptions options;
    if (!c.plainFileNamedOut && !readOnlyFile) {
      chmod(folder.path.c_str(), 0555);
      options.asNobody = true;
    }
    const RunResult run = RunHeadless(folder.path, {"gone.bmp"}, c.keys, options);
    const std::string dir = RealPath(folder.path);
    const std::string report = "(" + dir + c.reportedIn + "/)\n\nError: # " + std::to_string(c.error) +
                               "  in Area # 20 \n\n"
                               "Please email those numbers and what you did before they appeared\n"
                               "to huesmith@example.org\n\nThank you!\n\nTerminated...\n";
    EXPECT_TRUE(run.output.ends_with(c.dialogEnd + report)) << c.what << "\n" << run.output;
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.output.find("Analyse:"), std::string::npos) << c.what;
    if (readOnlyFile) {
      EXPECT_TRUE(FileExists(folder.Join("OUT/PICTUR_0.BMP"))) << c.what;
      EXPECT_TRUE(FileExists(folder.Join("OUT/notes.txt"))) << c.what;
    }
  }
}

}  // namespace
