// The batch: worker threads take the inputs in order and read, decode,
// convert, encode and write each one into a file without a name. The names
// are then chosen strictly in input order, the files linked in under them
// side by side (the disk's syncs overlap), and the report written in input
// order. So names, files and report are the same for any number of threads.
#include "convert/batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/conversion.h"
#include "convert/inputs.h"
#include "convert/output_file.h"
#include "convert/progress.h"
#include "convert/report.h"
#include "convert/write_output.h"
#include "image/decode_image.h"
#include "image/read_file.h"

namespace {

enum class OutcomeKind {
  Skipped,      // a file of a folder that is no picture
  Refused,      // report.problem says why
  WriteFailed,  // converted, but its file could not be written: report.problem holds the system's reason
  Ready,        // converted and written into file, which still has no name
};

// Where a picture is on its way.
enum class Stage {
  Waiting,   // not yet prepared
  Prepared,  // outcome known, waiting for its name
  Named,     // has its name, waiting to be linked in
  Done,      // waiting to be reported
};

struct Slot {
  Stage stage = Stage::Waiting;
  OutcomeKind kind = OutcomeKind::Refused;
  PictureReport report;
  WholeFile file;
  std::string name;
};

// The run's shared state. The settings and the output folder are fixed
// before the threads start; everything else is guarded by the lock.
struct Batch {
  const ConvertOptions* options = nullptr;
  std::vector<InputFile> inputs;
  ColourFlags allowed{};
  int folderFd = -1;

  std::mutex lock;
  std::condition_variable progressed;
  std::size_t nextToStart = 0;
  std::size_t nextToName = 0;
  std::size_t nextToReport = 0;
  std::size_t window = 1;         // pictures started but not yet reported, at most
  std::vector<Slot> slots;
  std::deque<std::size_t> toLink;  // named pictures, in order

  std::set<std::string> takenNames;    // FoldCase of every name in the output folder or chosen by this run
  std::set<std::string> sameNames;     // --same-name: the names this run chose
  std::vector<PictureReport> reports;
  bool anyFailed = false;
  ProgressBar bar;
};

std::string OutputPath(const ConvertOptions& options, const std::string& name) {
  if (options.outputFolder == ".") return name;
  return options.outputFolder.ends_with('/') ? options.outputFolder + name : options.outputFolder + "/" + name;
}

void Refuse(Slot& slot, std::string problem) {
  slot.kind = OutcomeKind::Refused;
  slot.report.converted = false;
  slot.report.problem = std::move(problem);
}

// Read, decode, convert, encode, write: everything that needs no other
// picture. Runs without the lock.
void Prepare(const Batch& batch, const InputFile& input, Slot& slot) {
  slot.report.input = input.path;
  if (!input.problem.empty()) return Refuse(slot, input.problem);
  try {
    std::vector<uint8_t> bytes;
    const std::string readProblem = ReadWholeFile(input.path, bytes);
    if (!readProblem.empty()) return Refuse(slot, readProblem);
    if (input.fromFolder && DetectImageFormat(bytes) == ImageFormat::Unknown) {
      slot.kind = OutcomeKind::Skipped;
      return;
    }
    DecodeResult decoded = DecodeImage(bytes);
    bytes = {};
    if (!decoded.decoded) return Refuse(slot, decoded.refusal);
    const ConvertedPicture converted = ConvertImage(decoded.image, batch.allowed, batch.options->brightness);
    decoded = {};
    const std::string encodeProblem = EncodeOutput(converted, batch.options->format, bytes);
    if (!encodeProblem.empty()) return Refuse(slot, encodeProblem);
    PictureReport& report = slot.report;
    report.converted = true;
    report.width = converted.width;
    report.height = converted.height;
    report.rows = batch.options->rows;
    report.brightness = batch.options->brightness;
    report.figures = converted.figures;
    const std::string writeProblem = StartOutputFile(batch.folderFd, bytes, slot.file);
    slot.kind = writeProblem.empty() ? OutcomeKind::Ready : OutcomeKind::WriteFailed;
    if (!writeProblem.empty()) slot.report.problem = writeProblem;
  } catch (const std::bad_alloc&) {
    DiscardWholeFile(slot.file);
    Refuse(slot, "not enough memory to convert the picture");
  }
}

// The first version name nothing holds yet, or "" when all 36 are taken.
std::string FreeVersion(const Batch& batch, const std::string& input) {
  for (const std::string& name : VersionNamesFor(input, batch.options->format)) {
    if (batch.takenNames.count(FoldCase(name)) == 0) return name;
  }
  return "";
}

// Chooses the name of the next picture, and of those after it while they
// are prepared, in input order. Under the lock; no file is touched.
void NameInOrder(Batch& batch) {
  while (batch.nextToName < batch.slots.size() && batch.slots[batch.nextToName].stage == Stage::Prepared) {
    const std::size_t index = batch.nextToName++;
    Slot& slot = batch.slots[index];
    slot.stage = Stage::Done;
    if (slot.kind == OutcomeKind::Skipped || slot.kind == OutcomeKind::Refused) continue;
    const std::string& input = slot.report.input;
    std::string name = batch.options->sameName ? SameNameFor(input, batch.options->format) : FreeVersion(batch, input);
    if (slot.kind == OutcomeKind::WriteFailed) {
      if (name.empty()) name = VersionNamesFor(input, batch.options->format).front();
      Refuse(slot, "could not write " + OutputPath(*batch.options, name) + ": " + slot.report.problem);
      continue;
    }
    std::string problem;
    if (name.empty()) {
      const std::vector<std::string> names = VersionNamesFor(input, batch.options->format);
      problem = "all 36 versions " + OutputPath(*batch.options, names.front()) + " to " + names.back() + " exist";
    } else if (batch.options->sameName && !batch.sameNames.insert(name).second) {
      problem = OutputPath(*batch.options, name) + " was already written from another input of this run";
    }
    if (!problem.empty()) {
      DiscardWholeFile(slot.file);
      Refuse(slot, problem);
      continue;
    }
    batch.takenNames.insert(FoldCase(name));
    slot.name = std::move(name);
    slot.stage = Stage::Named;
    batch.toLink.push_back(index);
  }
}

// Links a named picture's file in. A version name that another program
// took meanwhile moves it on to the next free one. Called with the lock
// held; lets it go while the disk works.
void LinkIn(Batch& batch, std::unique_lock<std::mutex>& guard, Slot& slot) {
  const OutputMode mode = batch.options->force ? OutputMode::Replace : OutputMode::NewName;
  for (;;) {
    const std::string name = slot.name;
    guard.unlock();
    const OutputResult result = NameOutputFile(slot.file, batch.folderFd, name, mode);
    guard.lock();
    if (result.outcome == OutputOutcome::Written) {
      slot.report.output = OutputPath(*batch.options, name);
      break;
    }
    const std::string path = OutputPath(*batch.options, name);
    if (result.outcome == OutputOutcome::Failed) {
      Refuse(slot, "could not write " + path + ": " + result.problem);
      break;
    }
    if (batch.options->sameName) {
      DiscardWholeFile(slot.file);
      Refuse(slot, path + " exists (--force replaces it)");
      break;
    }
    slot.name = FreeVersion(batch, slot.report.input);
    if (slot.name.empty()) {
      DiscardWholeFile(slot.file);
      Refuse(slot, "all 36 versions of " + path + " exist");
      break;
    }
    batch.takenNames.insert(FoldCase(slot.name));
  }
  slot.stage = Stage::Done;
}

// Reports every picture that is done, in input order. Under the lock.
void ReportInOrder(Batch& batch) {
  while (batch.nextToReport < batch.slots.size() && batch.slots[batch.nextToReport].stage == Stage::Done) {
    Slot& slot = batch.slots[batch.nextToReport++];
    if (slot.kind != OutcomeKind::Skipped) {
      PictureReport& report = slot.report;
      EraseProgressBar(batch.bar);
      if (!report.converted) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", report.input.c_str(), report.problem.c_str());
        batch.anyFailed = true;
      } else if (!batch.options->quiet) {
        std::fputs((ReportLine(report) + "\n").c_str(), stdout);
        std::fflush(stdout);
      }
      batch.reports.push_back(std::move(report));
    }
    slot = Slot{};
    DrawProgressBar(batch.bar, batch.nextToReport);
  }
}

void Work(Batch& batch) {
  std::unique_lock<std::mutex> guard(batch.lock);
  const std::size_t count = batch.slots.size();
  for (;;) {
    batch.progressed.wait(guard, [&batch, count] {
      return batch.nextToReport >= count || !batch.toLink.empty() ||
             (batch.nextToStart < count && batch.nextToStart < batch.nextToReport + batch.window);
    });
    if (batch.nextToReport >= count) return;
    if (!batch.toLink.empty()) {
      // Linking first: a file with a name in waiting holds up the report.
      Slot& slot = batch.slots[batch.toLink.front()];
      batch.toLink.pop_front();
      LinkIn(batch, guard, slot);
    } else {
      const std::size_t index = batch.nextToStart++;
      guard.unlock();
      Slot prepared;
      Prepare(batch, batch.inputs[index], prepared);
      guard.lock();
      prepared.stage = Stage::Prepared;
      batch.slots[index] = std::move(prepared);
      NameInOrder(batch);
    }
    ReportInOrder(batch);
    batch.progressed.notify_all();
  }
}

// Files written but not yet linked in, at most: each holds two descriptors,
// and the whole-file writer keeps 64 hidden temporaries at most.
constexpr std::size_t kMostFilesOpen = 48;

// The names in the output folder, case folded: versions skip them without trying.
std::set<std::string> NamesInFolder(int folderFd) {
  std::set<std::string> names;
  const int listing = dup(folderFd);
  if (listing < 0) return names;
  DIR* directory = fdopendir(listing);
  if (directory == nullptr) {
    close(listing);
    return names;
  }
  while (const dirent* entry = readdir(directory)) names.insert(FoldCase(entry->d_name));
  closedir(directory);
  return names;
}

// Opens the output folder, making it when it does not exist: its descriptor, or -1 with the problem.
int OpenOutputFolder(const std::string& folder, std::string& problem) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && mkdir(folder.c_str(), 0777) == 0) {
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) problem = std::strerror(errno);
  return fd;
}

std::string WriteReport(const ConvertOptions& options, const std::vector<PictureReport>& reports) {
  const std::string json = ReportJson(reports);
  const std::string& path = options.reportPath;
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return "not a file name";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  const OutputResult result =
      WriteOutputFile(fd, name, std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()), OutputMode::Replace);
  close(fd);
  return result.outcome == OutputOutcome::Written ? "" : result.problem;
}

}  // namespace

int RunBatch(const ConvertOptions& options) {
  Batch batch;
  batch.options = &options;
  std::string problem;
  batch.folderFd = OpenOutputFolder(options.outputFolder, problem);
  if (batch.folderFd < 0) {
    std::fprintf(stderr, "huesmith-convert: output folder %s: %s\n", options.outputFolder.c_str(), problem.c_str());
    return 2;
  }
  batch.inputs = ListInputs(options.inputs);
  batch.allowed = AllowedByRows(options.rows);
  if (!options.sameName) batch.takenNames = NamesInFolder(batch.folderFd);
  batch.slots.resize(batch.inputs.size());
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int jobs = std::min(options.jobs > 0 ? options.jobs : processors,
                            static_cast<int>(std::max<std::size_t>(1, batch.inputs.size())));
  // Finished pictures wait for the ones before them; twice the threads keeps
  // every thread busy while bounding the pictures and open files held.
  batch.window = std::min<std::size_t>(2 * static_cast<std::size_t>(jobs), kMostFilesOpen);
  batch.bar = StartProgressBar(!options.quiet, batch.inputs.size());
  DrawProgressBar(batch.bar, 0);

  std::vector<std::thread> threads;
  try {
    for (int i = 1; i < jobs; ++i) threads.emplace_back(Work, std::ref(batch));
  } catch (const std::system_error&) {
    // Fewer threads than asked for still convert everything.
  }
  Work(batch);
  for (std::thread& thread : threads) thread.join();
  EraseProgressBar(batch.bar);
  close(batch.folderFd);

  if (!options.reportPath.empty()) {
    const std::string reportProblem = WriteReport(options, batch.reports);
    if (!reportProblem.empty()) {
      std::fprintf(stderr, "%s: could not write the report: %s\n", options.reportPath.c_str(), reportProblem.c_str());
      batch.anyFailed = true;
    }
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "huesmith-convert: standard output: %s\n", std::strerror(errno));
    batch.anyFailed = true;
  }
  return batch.anyFailed ? 1 : 0;
}
