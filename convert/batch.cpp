// The batch: worker threads take the inputs in order, read, decode, convert
// and encode each one; finished pictures are then named, written and
// reported strictly in input order, one at a time, by whichever worker
// finds the next one ready. So names, files and report are the same for any
// number of threads.
#include "convert/batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "convert/conversion.h"
#include "convert/inputs.h"
#include "convert/output_file.h"
#include "convert/progress.h"
#include "convert/report.h"
#include "convert/whole_file.h"
#include "image/decode_image.h"
#include "image/read_file.h"

namespace {

enum class OutcomeKind { Skipped, Refused, Ready };

// What the parallel part makes of one input.
struct Outcome {
  OutcomeKind kind = OutcomeKind::Refused;
  PictureReport report;
  std::vector<uint8_t> bytes;  // Ready: the output file
};

// The run's shared state. The settings and the output folder are fixed
// before the threads start; everything below the lock is guarded by it.
struct Batch {
  const ConvertOptions* options = nullptr;
  std::vector<InputFile> inputs;
  ColourFlags allowed{};
  int folderFd = -1;

  std::mutex lock;
  std::condition_variable progressed;
  std::size_t nextToStart = 0;
  std::size_t nextToCommit = 0;
  std::size_t window = 1;  // inputs started but not yet committed, at most
  std::vector<std::optional<Outcome>> finished;
  bool committing = false;

  // Used only by the one thread committing.
  std::set<std::string> takenNames;  // FoldCase of every name in the output folder
  std::set<std::string> writtenNames;  // names this run wrote
  std::vector<PictureReport> reports;
  bool anyFailed = false;
  ProgressBar bar;
};

Outcome Refusal(const InputFile& input, std::string problem) {
  Outcome outcome;
  outcome.kind = OutcomeKind::Refused;
  outcome.report.input = input.path;
  outcome.report.problem = std::move(problem);
  return outcome;
}

// Read, decode, convert, encode: everything that needs no other picture.
Outcome Prepare(const Batch& batch, const InputFile& input) {
  if (!input.problem.empty()) return Refusal(input, input.problem);
  try {
    std::vector<uint8_t> file;
    const std::string readProblem = ReadWholeFile(input.path, file);
    if (!readProblem.empty()) return Refusal(input, readProblem);
    if (input.fromFolder && DetectImageFormat(file) == ImageFormat::Unknown) return Outcome{OutcomeKind::Skipped, {}, {}};
    DecodeResult decoded = DecodeImage(file);
    file = {};
    if (!decoded.decoded) return Refusal(input, decoded.refusal);
    ConvertedPicture converted = ConvertImage(decoded.image, batch.allowed, batch.options->brightness);
    Outcome outcome;
    outcome.kind = OutcomeKind::Ready;
    const std::string encodeProblem = EncodeOutput(converted, batch.options->format, outcome.bytes);
    if (!encodeProblem.empty()) return Refusal(input, encodeProblem);
    PictureReport& report = outcome.report;
    report.input = input.path;
    report.converted = true;
    report.width = converted.width;
    report.height = converted.height;
    report.rows = batch.options->rows;
    report.brightness = batch.options->brightness;
    report.figures = converted.figures;
    return outcome;
  } catch (const std::bad_alloc&) {
    return Refusal(input, "not enough memory to convert the picture");
  }
}

std::string OutputPath(const ConvertOptions& options, const std::string& name) {
  if (options.outputFolder == ".") return name;
  return options.outputFolder.ends_with('/') ? options.outputFolder + name : options.outputFolder + "/" + name;
}

// Writes the file under the first free version name: "" and the name, or the problem.
std::string WriteVersion(Batch& batch, const std::string& input, const std::vector<uint8_t>& bytes, std::string& name) {
  const std::vector<std::string> names = VersionNamesFor(input, batch.options->format);
  for (const std::string& candidate : names) {
    const std::string folded = FoldCase(candidate);
    if (batch.takenNames.count(folded) != 0) continue;
    const WholeFileResult result = WriteWholeFile(batch.folderFd, candidate, bytes, WholeFileMode::NewName);
    batch.takenNames.insert(folded);
    if (result.outcome == WholeFileOutcome::NameExists) continue;
    if (result.outcome == WholeFileOutcome::Failed) {
      return "could not write " + OutputPath(*batch.options, candidate) + ": " + result.problem;
    }
    name = candidate;
    return "";
  }
  return "all 36 versions " + OutputPath(*batch.options, names.front()) + " to " + names.back() + " exist";
}

std::string WriteSameName(Batch& batch, const std::string& input, const std::vector<uint8_t>& bytes, std::string& name) {
  const std::string candidate = SameNameFor(input, batch.options->format);
  const std::string path = OutputPath(*batch.options, candidate);
  if (batch.writtenNames.count(candidate) != 0) return path + " was already written from another input of this run";
  const WholeFileMode mode = batch.options->force ? WholeFileMode::Replace : WholeFileMode::NewName;
  const WholeFileResult result = WriteWholeFile(batch.folderFd, candidate, bytes, mode);
  if (result.outcome == WholeFileOutcome::NameExists) return path + " exists (--force replaces it)";
  if (result.outcome == WholeFileOutcome::Failed) return "could not write " + path + ": " + result.problem;
  name = candidate;
  return "";
}

void ReportProblem(Batch& batch, const std::string& input, const std::string& problem) {
  EraseProgressBar(batch.bar);
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", input.c_str(), problem.c_str());
  batch.anyFailed = true;
}

// Names, writes and reports one finished picture. Runs in one thread at a time, in input order.
void Commit(Batch& batch, Outcome& outcome) {
  if (outcome.kind == OutcomeKind::Skipped) return;
  PictureReport& report = outcome.report;
  if (outcome.kind == OutcomeKind::Ready) {
    std::string name;
    const std::string problem = batch.options->sameName ? WriteSameName(batch, report.input, outcome.bytes, name)
                                                        : WriteVersion(batch, report.input, outcome.bytes, name);
    outcome.bytes = {};
    if (problem.empty()) {
      batch.writtenNames.insert(name);
      report.output = OutputPath(*batch.options, name);
    } else {
      report.converted = false;
      report.problem = problem;
    }
  }
  if (!report.converted) {
    ReportProblem(batch, report.input, report.problem);
  } else if (!batch.options->quiet) {
    EraseProgressBar(batch.bar);
    std::fputs((ReportLine(report) + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  batch.reports.push_back(std::move(report));
}

void Work(Batch& batch) {
  std::unique_lock<std::mutex> guard(batch.lock);
  for (;;) {
    batch.progressed.wait(guard, [&batch] {
      return batch.nextToStart >= batch.inputs.size() || batch.nextToStart < batch.nextToCommit + batch.window;
    });
    if (batch.nextToStart >= batch.inputs.size()) return;
    const std::size_t index = batch.nextToStart++;
    guard.unlock();
    Outcome outcome = Prepare(batch, batch.inputs[index]);
    guard.lock();
    batch.finished[index] = std::move(outcome);
    if (batch.committing) continue;
    // This thread commits every picture that is ready in order, the lock
    // let go while it writes, so that the others go on converting.
    batch.committing = true;
    while (batch.nextToCommit < batch.inputs.size() && batch.finished[batch.nextToCommit].has_value()) {
      Outcome ready = std::move(*batch.finished[batch.nextToCommit]);
      batch.finished[batch.nextToCommit].reset();
      guard.unlock();
      Commit(batch, ready);
      guard.lock();
      ++batch.nextToCommit;
      DrawProgressBar(batch.bar, batch.nextToCommit);
      batch.progressed.notify_all();
    }
    batch.committing = false;
  }
}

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
  const WholeFileResult result =
      WriteWholeFile(fd, name, std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()), WholeFileMode::Replace);
  close(fd);
  return result.outcome == WholeFileOutcome::Written ? "" : result.problem;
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
  batch.finished.resize(batch.inputs.size());
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int jobs = std::min(options.jobs > 0 ? options.jobs : processors,
                            static_cast<int>(std::max<std::size_t>(1, batch.inputs.size())));
  // Finished pictures wait for the ones before them; twice the threads keeps
  // every thread busy while bounding the pictures held in memory.
  batch.window = 2 * static_cast<std::size_t>(jobs);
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
