// Every file and directory operation of a whole session made to fail in turn:
// the session runs once with the fault at operation 1, once at 2, and so on
// until a run ends without reaching it. Each failure must end in the error
// report with the number of its host error and the area of the stage it
// happened in, or, where the program foresees the condition, let the run go
// on; no file may change, and a version appears whole or not at all.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/byte_order.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Where the session stands when an operation runs, as its transcript tells.
enum class Stage { StartUp, Scan, Dialog, Clearing, Reading, Editing };

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::StartUp: return "start-up";
    case Stage::Scan: return "folder scan";
    case Stage::Dialog: return "folder dialog";
    case Stage::Clearing: return "clearing the folder";
    case Stage::Reading: return "reading a picture";
    case Stage::Editing: return "editing and saving";
  }
  return "?";
}

struct Place {
  Stage stage = Stage::StartUp;
  std::string picture;  // the picture being processed, "" before the first
  int created = 0;      // version files created for that picture so far
  int listed = 0;       // saves of that picture that got to their last status line
};

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The stage of the last line the program wrote before the failure.
Place PlaceOf(const std::string& before) {
  Place place;
  const std::string kAnalysing = "Analyse: Analysing ";
  const std::size_t analyse = before.rfind(kAnalysing);
  if (analyse != std::string::npos) {
    const std::size_t start = analyse + kAnalysing.size();
    place.picture = before.substr(start, before.find('\n', start) - start);
    const std::size_t engine = before.rfind("Engine: Updating Palette");
    place.stage = (engine != std::string::npos && engine > analyse) ? Stage::Editing : Stage::Reading;
    // The first status line of a save comes right after its file was created.
    place.created = CountOf(std::string_view(before).substr(analyse), "OldPicSize X/Y:");
    place.listed = CountOf(std::string_view(before).substr(analyse), "NewFileSize:");
  } else if (Holds(before, "DirCheck: Clearing Folder ")) {
    place.stage = Stage::Clearing;
  } else if (Holds(before, "Please enter the directory name")) {
    place.stage = Stage::Dialog;
  } else if (Holds(before, "DirCheck:")) {
    place.stage = Stage::Scan;
  }
  return place;
}

// The area an operation's failure is reported in, by stage; nullopt for an
// operation that has no business in that stage.
std::optional<int> AreaOf(const Place& place, const std::string& op) {
  const auto among = [&op](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (op == name) return true;
    }
    return false;
  };
  switch (place.stage) {
    case Stage::StartUp:
      return std::nullopt;  // the start-up touches no file
    case Stage::Scan:
      if (among({"FindFirstFile", "FindNextFile", "CurrentDirectory"})) return 20;
      return std::nullopt;
    case Stage::Dialog:
      if (among({"FindFirstFile", "MakeDirectory", "CurrentDirectory"})) return 20;
      return std::nullopt;
    case Stage::Clearing:
      if (among({"MarkCurrentDirectory", "ChangeDirectory", "IsFolderDirectlyInside", "FindFirstFile", "DeleteFiles",
                 "ReturnToDirectory"})) {
        return 20;
      }
      return std::nullopt;
    case Stage::Reading:
      // The current directory stands in front of a missing picture's name.
      if (among({"FindFirstFile", "CurrentDirectory", "OpenBinaryForReading", "FileLength", "ReadBytes",
                 "FilePosition", "CloseFile"})) {
        return 30;
      }
      return std::nullopt;
    case Stage::Editing:
      // Entering the folder and listing its versions belong to the editor
      // until a first version of the picture has been created.
      if (among({"MarkCurrentDirectory", "ChangeDirectory", "FindFirstFile", "FindNextFile"})) {
        return place.created == 0 ? 40 : 84;
      }
      if (op == "CreateNewFile") return 82;
      if (among({"WriteBytes", "FileLength", "CloseNewFile", "CloseFile", "ReturnToDirectory"}) && place.created > 0) {
        return 84;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// The DOS number of each host error the walks use.
int DosNumberOf(int hostErrno, const std::string& op) {
  switch (hostErrno) {
    case EIO: return 57;      // general failure
    case EACCES: return 75;   // access denied
    case EROFS: return 70;    // disk write-protected
    case EMFILE: return 67;   // too many open files
    case ENOMEM: return 7;    // insufficient memory
    case ENOSPC: return 61;   // disk full
    case EXDEV: return 74;    // not the same device
    case EBADF: return 51;    // invalid handle
    case ENODEV: return 68;   // unknown unit
    case ENOENT: {
      // Operations on folders and on the way to a new file meet a missing
      // path; the others a missing file.
      const bool path = op == "CurrentDirectory" || op == "MakeDirectory" || op == "ChangeDirectory" ||
                        op == "MarkCurrentDirectory" || op == "ReturnToDirectory" ||
                        op == "IsFolderDirectlyInside" || op == "CreateNewFile" || op == "CloseNewFile" ||
                        op == "DeleteFiles";
      return path ? 76 : 53;
    }
    default: return -1;
  }
}

// The host errors of the third walk, taken in turn position by position.
constexpr int kRotatingErrors[] = {EACCES, EROFS, EMFILE, ENOMEM, ENOSPC, EXDEV, EBADF, ENODEV};

using Snapshot = std::map<std::string, std::vector<uint8_t>>;

struct Session {
  const char* name;
  Snapshot files;                  // laid out before each run, by path relative to the folder
  std::vector<std::string> words;  // the command line
  std::string keys;
  std::string outputFolder;       // the folder the dialog settles on
  std::set<std::string> cleared;  // the files that clearing it removes
};

std::vector<uint8_t> Picture(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 5);
  return MakeBmp(width, height, {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}, {90, 90, 90}}, pixels);
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// A small picture whose header declares another width and depth.
std::vector<uint8_t> Declared(uint32_t width, uint16_t bits) {
  std::vector<uint8_t> bytes = Picture(2, 2);
  PutLittle32(bytes, 18, width);
  PutLittle16(bytes, 28, bits);
  return bytes;
}

// A folder scanned for its pictures, a new output folder, two saves of the
// first picture (the second with the area of an earlier save in force) and one
// of the second, whose width needs row padding.
Session ScanAndCreate() {
  return {"ScanAndCreate", {{"A.BMP", Picture(4, 4)}, {"B.BMP", Picture(3, 2)}}, {}, "OUT\nSS\nS{ESC}", "OUT", {}};
}

// A picture named on the command line and an output folder cleared with D:
// its plain files go, its sub-folder and hidden file stay.
Session CommandLineAndClear() {
  return {"CommandLineAndClear",
          {{"PIC.BMP", Picture(4, 4)},
           {"OUT/OLD_0.BMP", Picture(1, 1)},
           {"OUT/NOTES.TXT", Text("notes")},
           {"OUT/SUB/KEEP.BMP", Text("kept")},
           {"OUT/.HIDDEN", Text("hidden")}},
          {"pic.bmp"},
          "OUT\nDS{ESC}",
          "OUT",
          {"OUT/OLD_0.BMP", "OUT/NOTES.TXT"}};
}

// A picture named with a folder and an output folder added to with A, where
// the first version name is taken already.
Session FolderNameAndAdd() {
  return {"FolderNameAndAdd",
          {{"SUB/PICTURE.BMP", Picture(4, 4)}, {"OUT/PICTUR_0.BMP", Text("older version")}},
          {"sub\\picture.bmp"},
          "OUT\nAS{ESC}",
          "OUT",
          {}};
}

// A taken name refused with N and another one made instead, and a missing
// picture before the one that is edited.
Session NewNameAndMissingPicture() {
  return {"NewNameAndMissingPicture",
          {{"PIC.BMP", Picture(2, 3)}, {"OUT/KEEP.TXT", Text("kept")}},
          {"gone.bmp", "pic.bmp"},
          "OUT\nNNEW\n\nS{ESC}",
          "NEW",
          {}};
}

void Lay(const Session& session, const TempFolder& folder) {
  for (const auto& [path, bytes] : session.files) {
    fs::create_directories(fs::path(folder.Join(path)).parent_path());
    WriteFileBytes(folder.Join(path), bytes);
  }
}

Snapshot Take(const TempFolder& folder, std::set<std::string>& folders) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path)) {
    const std::string path = fs::relative(entry.path(), folder.path).string();
    if (entry.is_directory()) folders.insert(path);
    if (entry.is_regular_file()) files[path] = ReadFileBytes(entry.path());
  }
  return files;
}

struct FaultRun {
  RunResult result;
  std::string hit;    // the operation the fault hit, "" when none reached it
  std::string where;  // the folder the run started in, as the program sees it
  Snapshot files;     // the folder's files after the run
  std::set<std::string> folders;  // and the folders in it
};

FaultRun RunSession(const Session& session, long position, int hostErrno) {
  TempFolder folder;
  Lay(session, folder);
  RunOptions options;
  options.timeoutSeconds = 120;
  std::vector<std::string> words = session.words;
  if (position > 0) {
    options.program = HUESMITH_HEADLESS_FAULTS_PATH;
    words.insert(words.begin(), {std::to_string(position), std::to_string(hostErrno)});
  }
  FaultRun run;
  run.result = RunHeadless(folder.path, words, session.keys, options);
  const std::string kHit = "fault hit: ";
  const std::size_t at = run.result.errors.rfind(kHit);
  if (at != std::string::npos) {
    const std::size_t start = at + kHit.size();
    run.hit = run.result.errors.substr(start, run.result.errors.find('\n', start) - start);
  }
  run.where = fs::canonical(folder.path).string();
  run.files = Take(folder, run.folders);
  return run;
}

// Runs the positions from first to last (inclusive) with the host error that
// errorAt gives for each, several at a time.
template <typename ErrorAt>
std::vector<FaultRun> RunPositions(const Session& session, long first, long last, ErrorAt errorAt) {
  std::vector<FaultRun> runs(static_cast<std::size_t>(last - first + 1));
  std::mutex taking;
  long next = first;
  const auto work = [&] {
    for (;;) {
      long position;
      {
        const std::lock_guard<std::mutex> lock(taking);
        if (next > last) return;
        position = next++;
      }
      runs[static_cast<std::size_t>(position - first)] = RunSession(session, position, errorAt(position));
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  return runs;
}

// The text before the error report, or the whole transcript when there is none.
std::string BeforeReport(const std::string& output) {
  const std::size_t error = output.rfind("\n\nError: # ");
  if (error == std::string::npos) return output;
  return output.substr(0, output.rfind('(', error));
}

// What one faulted run must show.
struct Expected {
  int error = 0;  // 0: no report, the run goes on
  int area = 0;
  int status = 0;     // when the run goes on
  std::string shown;  // when the run goes on: a text the transcript holds
};

class FaultWalkTest : public ::testing::TestWithParam<Session (*)()> {
 protected:
  void SetUp() override {
    session_ = GetParam()();
    clean_ = RunSession(session_, 0, 0);
    TempFolder laid;
    Lay(session_, laid);
    Take(laid, laidFolders_);
    ASSERT_EQ(clean_.result.status, 0) << clean_.result.output << clean_.result.errors;
    // The fault walk with a general failure gives, for each position, the
    // operation it hits and the stage it runs in.
    constexpr long kBatch = 32;
    for (long first = 1;; first += kBatch) {
      std::vector<FaultRun> runs = RunPositions(session_, first, first + kBatch - 1, [](long) { return EIO; });
      for (FaultRun& run : runs) {
        if (run.hit.empty()) {
          // The first position past the session's last operation: a whole clean run.
          ASSERT_EQ(run.result.status, 0) << run.result.output << run.result.errors;
          ASSERT_EQ(run.files.size(), clean_.files.size());
          return;
        }
        order_.push_back(run.hit);
        places_.push_back(PlaceOf(BeforeReport(run.result.output)));
        walk_.push_back(std::move(run));
      }
      ASSERT_LT(first, 5000) << "the walk does not end";
    }
  }

  const std::string& OpAt(long position) const { return order_[static_cast<std::size_t>(position - 1)]; }
  const Place& PlaceAt(long position) const { return places_[static_cast<std::size_t>(position - 1)]; }
  long Operations() const { return static_cast<long>(order_.size()); }

  long PositionOf(const std::string& op) const {
    for (long p = 1; p <= Operations(); ++p) {
      if (OpAt(p) == op) return p;
    }
    return 0;
  }

  // True when the program works inside the output folder at the operation:
  // it has entered it and not yet come back.
  bool InsideOutputFolder(long position) const {
    for (long p = position - 1; p >= 1; --p) {
      if (OpAt(p) == "ChangeDirectory") return true;
      if (OpAt(p) == "ReturnToDirectory") return false;
    }
    return false;
  }

  Expected Expect(long position, int hostErrno) const {
    const std::string& op = OpAt(position);
    const Place& place = PlaceAt(position);
    Expected expected;
    const std::optional<int> area = AreaOf(place, op);
    if (!area) {
      ADD_FAILURE() << op << " at " << position << " while " << StageName(place.stage);
      return expected;
    }
    if (hostErrno == ENOENT && op == "FindFirstFile") {
      // A search that finds nothing is a foreseen answer.
      switch (place.stage) {
        case Stage::Scan:
          return {0, 0, 2, "DirCheck: 0 BMP-File(s) Detected in "};
        case Stage::Dialog:
          // The name is taken as free: when it is not (the clean run went
          // on to the menu), the folder already there cannot be made.
          if (position < Operations() && OpAt(position + 1) != "MakeDirectory") return {75, 20, 0, ""};
          return {0, 0, 0, "DirCheck: Creating Folder " + session_.outputFolder + "\n"};
        case Stage::Clearing:
          return {0, 0, 0, "DirCheck: Clearing Folder " + session_.outputFolder + "\n"};
        case Stage::Reading:
          return {0, 0, 0, place.picture + " does not exist!\n"};
        case Stage::Editing:
          // Every version name is taken as free: the names that are not
          // are refused when the version is named, and the save moves on.
          return {0, 0, 0, "OldPicSize X/Y:"};
        default:
          break;
      }
    }
    expected.error = DosNumberOf(hostErrno, op);
    expected.area = *area;
    return expected;
  }

  void Check(long position, int hostErrno, const FaultRun& run) const {
    const std::string& op = OpAt(position);
    SCOPED_TRACE("fault at " + std::to_string(position) + " (" + op + ", " + StageName(PlaceAt(position).stage) +
                 ") with errno " + std::to_string(hostErrno));
    const std::string& output = run.result.output;
    ASSERT_EQ(run.hit, op) << "the same position must hit the same operation";
    const Expected expected = Expect(position, hostErrno);
    const Place& place = PlaceAt(position);
    if (expected.error != 0) {
      EXPECT_EQ(run.result.status, 1) << output << run.result.errors;
      const bool withDirectory = place.picture.find_first_of("\\/") == std::string::npos;
      const std::string directory = run.where + (InsideOutputFolder(position) ? "/" + session_.outputFolder : "");
      const std::string report = "(" + (withDirectory ? directory + "/" : "") + place.picture + ")\n\nError: # " +
                                 std::to_string(expected.error) + "  in Area # " + std::to_string(expected.area) +
                                 " \n\n";
      EXPECT_TRUE(Holds(output, report)) << "expected " << report << "in\n" << output;
      EXPECT_TRUE(output.ends_with("Thank you!\n\nTerminated...\n")) << output;
    } else {
      EXPECT_EQ(run.result.status, expected.status) << output << run.result.errors;
      EXPECT_FALSE(Holds(output, "Error: #")) << output;
      EXPECT_TRUE(Holds(output, expected.shown)) << expected.shown << "\n" << output;
    }
    CheckFiles(position, op, run);
  }

  // Every file laid out stays as it was, except what clearing removes once
  // it has run; the only new files are versions in the output folder, each
  // the same as the clean run's: a version cut short by the failure leaves
  // nothing at all.
  void CheckFiles(long position, const std::string& op, const FaultRun& run) const {
    const long deletion = PositionOf("DeleteFiles");
    const bool cleared = deletion != 0 && position > deletion;
    for (const auto& [path, bytes] : session_.files) {
      const auto found = run.files.find(path);
      if (cleared && session_.cleared.count(path) != 0) {
        EXPECT_EQ(found, run.files.end()) << path << " should have been cleared";
      } else {
        ASSERT_NE(found, run.files.end()) << path << " is gone";
        EXPECT_EQ(found->second, bytes) << path << " changed";
      }
    }
    int created = 0;
    for (const auto& [path, bytes] : run.files) {
      if (session_.files.count(path) != 0) continue;
      ++created;
      const auto clean = clean_.files.find(path);
      ASSERT_NE(clean, clean_.files.end()) << "unexpected new file " << path;
      EXPECT_EQ(bytes, clean->second) << path << " differs from the clean run's";
    }
    // Folders: those laid out stay, and only the output folder may be new.
    for (const std::string& laid : laidFolders_) EXPECT_EQ(run.folders.count(laid), 1u) << laid << " is gone";
    for (const std::string& made : run.folders) {
      EXPECT_TRUE(laidFolders_.count(made) != 0 || made == session_.outputFolder) << "unexpected new folder " << made;
    }
    // A version stands once its save has shown its last status line and
    // named it; the file being named when the fault hit it is not there.
    const int named = CountOf(run.result.output, "NewFileSize:") - (op == "CloseNewFile" ? 1 : 0) -
                      (op == "FileLength" && PlaceAt(position).stage == Stage::Editing ? 1 : 0);
    EXPECT_EQ(created, named) << "every version stands once its save got through";
  }

  Session session_;
  std::set<std::string> laidFolders_;  // the folders of the session's layout
  FaultRun clean_;
  std::vector<FaultRun> walk_;      // the general-failure walk, position 1 first
  std::vector<std::string> order_;  // the operation at each position
  std::vector<Place> places_;       // the stage at each position
};

TEST_P(FaultWalkTest, EveryOperationFailsIntoTheReportOrTheForeseenAnswer) {
  ASSERT_FALSE(order_.empty());
  std::cout << "[ walk     ] " << session_.name << ": " << Operations() << " file operations\n";
  RecordProperty("FileOperations", static_cast<int>(Operations()));

  for (long p = 1; p <= Operations(); ++p) Check(p, EIO, walk_[static_cast<std::size_t>(p - 1)]);

  const std::vector<FaultRun> missing = RunPositions(session_, 1, Operations(), [](long) { return ENOENT; });
  for (long p = 1; p <= Operations(); ++p) Check(p, ENOENT, missing[static_cast<std::size_t>(p - 1)]);

  const auto rotating = [](long p) {
    return kRotatingErrors[static_cast<std::size_t>(p) % std::size(kRotatingErrors)];
  };
  const std::vector<FaultRun> others = RunPositions(session_, 1, Operations(), rotating);
  for (long p = 1; p <= Operations(); ++p) Check(p, rotating(p), others[static_cast<std::size_t>(p - 1)]);

  // A full disk at every operation from the first save's on.
  long firstSave = 1;
  while (firstSave <= Operations() && PlaceAt(firstSave).stage != Stage::Editing) ++firstSave;
  if (firstSave <= Operations()) {
    const std::vector<FaultRun> full = RunPositions(session_, firstSave, Operations(), [](long) { return ENOSPC; });
    for (long p = firstSave; p <= Operations(); ++p) Check(p, ENOSPC, full[static_cast<std::size_t>(p - firstSave)]);
  }

  // Each stage of the session was reached by the walk.
  std::set<Stage> stages;
  for (const Place& place : places_) stages.insert(place.stage);
  for (Stage stage : {Stage::Dialog, Stage::Reading, Stage::Editing}) {
    EXPECT_EQ(stages.count(stage), 1u) << StageName(stage);
  }
}

// Pictures refused for their size and their depth, each closed after its key
// wait, then one whose palette lacks its very last byte and which has no pixels.
Session RefusedAndCutPictures() {
  std::vector<uint8_t> cut = Picture(4, 4);
  cut.resize(1077);
  return {"RefusedAndCutPictures",
          {{"BIG.BMP", Declared(321, 8)}, {"DEEP.BMP", Declared(2, 24)}, {"CUT.BMP", cut}},
          {"big.bmp", "deep.bmp", "cut.bmp"},
          "OUT\n\n\nS{ESC}",
          "OUT",
          {}};
}

// Names the session in test messages.
void PrintTo(Session (*make)(), std::ostream* out) { *out << make().name; }

INSTANTIATE_TEST_SUITE_P(Sessions, FaultWalkTest,
                         ::testing::Values(&ScanAndCreate, &CommandLineAndClear, &FolderNameAndAdd,
                                           &NewNameAndMissingPicture, &RefusedAndCutPictures),
                         [](const ::testing::TestParamInfo<Session (*)()>& info) {
                           return std::string(info.param().name);
                         });

}  // namespace
