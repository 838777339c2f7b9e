// The batch's ordered pipeline: worker threads take the inputs in order and
// prepare each one (convert/picture_work.h: read, decode, convert, encode and
// write into a file without a name). The names are then chosen strictly in
// input order (convert/naming.h), the files linked in under them side by
// side, and the pictures reported in input order (convert/reporter.h); a WAD
// file is assembled once all are done (convert/wad_assembly.h), and at the
// end every file is synced to the disk at once. So names, files and report
// are the same for any number of threads.
#include "convert/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/inputs.h"
#include "convert/memory_budget.h"
#include "convert/memory_reuse.h"
#include "convert/naming.h"
#include "convert/picture_intake.h"
#include "convert/picture_work.h"
#include "convert/report.h"
#include "convert/reporter.h"
#include "convert/run_files.h"
#include "convert/run_palette.h"
#include "convert/wad_assembly.h"
#include "convert/write_output.h"
#include "core/paths.h"

namespace {

// Where a picture is on its way.
enum class Stage {
  Waiting,   // not yet prepared
  Prepared,  // outcome known, waiting for its name
  Named,     // has its name, waiting to be linked in
  Done,      // waiting to be reported
};

struct Slot {
  Stage stage = Stage::Waiting;
  PreparedPicture picture;
  std::string name;
  std::string previewName;
};

// The run's shared state. The plan is fixed before the threads start;
// everything else is guarded by the lock.
struct Batch {
  PictureWorkPlan plan;
  std::vector<InputFile> inputs;
  MemoryBudget budget;  // what the pictures in flight may take together

  std::mutex lock;
  std::condition_variable progressed;
  std::size_t nextToStart = 0;
  std::size_t nextToName = 0;
  std::size_t nextToReport = 0;
  std::size_t window = 1;         // pictures started but not yet reported, at most
  std::vector<Slot> slots;
  std::deque<std::size_t> toLink;  // named pictures, in order

  std::set<std::string> takenNames;    // UpperCase of every name in the output folder or chosen by this run
  std::set<std::string> sameNames;     // --same-name: the names this run chose
  NamedFolder output;
  // With --preview: its folder, whose name sets are the output folder's own
  // when both are one folder.
  NamedFolder preview;
  std::set<std::string> previewTakenNames;
  std::set<std::string> previewSameNames;
  std::vector<PictureReport> reports;
  std::vector<WadTexture> textures;  // for a WAD file
  std::size_t refused = 0;
  bool anyFailed = false;
  Reporter reporter;
};

// Chooses the name of the next picture, and of those after it while they
// are prepared, in input order. Under the lock; no file is touched.
void NameInOrder(Batch& batch) {
  while (batch.nextToName < batch.slots.size() && batch.slots[batch.nextToName].stage == Stage::Prepared) {
    const std::size_t index = batch.nextToName++;
    Slot& slot = batch.slots[index];
    slot.stage = Stage::Done;
    if (slot.picture.kind == OutcomeKind::Skipped || slot.picture.kind == OutcomeKind::Refused) continue;
    const std::string& input = slot.picture.report.input;
    if (batch.plan.wad) {
      // A WAD's textures are named together once all are done; only the
      // preview sheet has a name of its own now.
      if (batch.preview.fd < 0) continue;
      const std::string problem = ChooseName(batch.preview, input, slot.previewName);
      if (!problem.empty()) {
        Refuse(slot.picture, problem);
        continue;
      }
      slot.stage = Stage::Named;
      batch.toLink.push_back(index);
      continue;
    }
    if (slot.picture.kind == OutcomeKind::WriteFailed) {
      const std::string name = IntendedName(batch.output, input);
      Refuse(slot.picture, "could not write " + PathIn(batch.output.path, name) + ": " + slot.picture.report.problem);
      continue;
    }
    std::string name;
    std::string problem = ChooseName(batch.output, input, name);
    if (problem.empty() && batch.preview.fd >= 0) problem = ChooseName(batch.preview, input, slot.previewName);
    if (!problem.empty()) {
      Refuse(slot.picture, problem);
      continue;
    }
    slot.name = std::move(name);
    slot.stage = Stage::Named;
    batch.toLink.push_back(index);
  }
}

// Links one file of a picture in under its name in the folder. A version
// name that another program took meanwhile moves it on to the next free one.
// "" when it stands under name, or the problem. Called with the lock held;
// lets it go while the disk works.
std::string LinkFile(Batch& batch, std::unique_lock<std::mutex>& guard, NamedFolder& folder,
                     const std::string& input, WholeFile& file, std::string& name) {
  const OutputMode mode = batch.plan.options->force ? OutputMode::Replace : OutputMode::NewName;
  for (;;) {
    const std::string tried = name;
    guard.unlock();
    const OutputResult result = NameOutputFile(file, tried, mode);
    guard.lock();
    if (result.outcome == OutputOutcome::Written) {
      folder.written.push_back(tried);
      return "";
    }
    if (result.outcome == OutputOutcome::Failed) {
      return "could not write " + PathIn(folder.path, tried) + ": " + result.problem;
    }
    const std::string problem = ChooseNameAgain(folder, input, tried, name);
    if (!problem.empty()) {
      DiscardWholeFile(file);
      return problem;
    }
  }
}

// Links a named picture's files in: its preview sheet first, so that a
// picture reported converted has both. A sheet whose picture then fails to
// take its name is taken out again: a refused picture leaves no sheet.
void LinkIn(Batch& batch, std::unique_lock<std::mutex>& guard, Slot& slot) {
  std::string problem;
  if (batch.preview.fd >= 0) {
    problem =
        LinkFile(batch, guard, batch.preview, slot.picture.report.input, slot.picture.previewFile, slot.previewName);
    if (problem.empty()) slot.picture.report.preview = PathIn(batch.preview.path, slot.previewName);
  }
  // A WAD's texture has no file of its own.
  if (problem.empty() && !batch.plan.wad) {
    problem = LinkFile(batch, guard, batch.output, slot.picture.report.input, slot.picture.file, slot.name);
    if (problem.empty()) slot.picture.report.output = PathIn(batch.output.path, slot.name);
    if (!problem.empty() && !slot.picture.report.preview.empty()) {
      TakeOut(batch.preview, slot.previewName);
      slot.picture.report.preview.clear();
    }
  }
  if (!problem.empty()) {
    Refuse(slot.picture, problem);
  }
  slot.stage = Stage::Done;
}

// Reports every picture that is done, in input order. Under the lock.
void ReportInOrder(Batch& batch) {
  while (batch.nextToReport < batch.slots.size() && batch.slots[batch.nextToReport].stage == Stage::Done) {
    Slot& slot = batch.slots[batch.nextToReport++];
    if (slot.picture.kind != OutcomeKind::Skipped) {
      PictureReport& report = slot.picture.report;
      if (!report.converted) {
        ReportFailure(batch.reporter, report.input, report.problem);
        batch.anyFailed = true;
        ++batch.refused;
      } else if (batch.plan.wad) {
        // Reported once the WAD file is written.
        batch.textures.push_back({batch.reports.size(), std::move(slot.picture.texture)});
      } else {
        ReportConverted(batch.reporter, report);
      }
      batch.reports.push_back(std::move(report));
    }
    slot = Slot{};
    ReportProgress(batch.reporter, batch.nextToReport);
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
      PreparePicture(batch.plan, batch.inputs[index], prepared.picture);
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
// and the whole-file writer keeps 64 hidden temporaries at most. A picture
// with a preview sheet holds two files.
constexpr std::size_t kMostFilesOpen = 48;

// The WAD file of every texture, in input order, under names made unique
// over all of them; then the report lines. Written only when every picture
// converted: a map's build had better stop than go on without a texture.
void WriteWad(Batch& batch) {
  const ConvertOptions& options = *batch.plan.options;
  const std::string path = PathIn(batch.output.path, options.outputFile);
  std::string problem;
  if (batch.refused > 0) {
    problem = std::to_string(batch.refused) + (batch.refused == 1 ? " picture was" : " pictures were") + " refused";
  }
  if (problem.empty()) {
    const WadFile file = AssembleWad(batch.textures, batch.reports);
    if (!file.built) {
      problem = file.problem;
    } else {
      const OutputResult written =
          WriteOutputFile(batch.plan.outputFd, options.outputFile, file.bytes,
                          options.force ? OutputMode::Replace : OutputMode::NewName);
      if (written.outcome == OutputOutcome::Written) batch.output.written.push_back(options.outputFile);
      if (written.outcome == OutputOutcome::NameExists) problem = "it exists (--force replaces it)";
      if (written.outcome == OutputOutcome::Failed) problem = written.problem;
    }
  }
  if (!problem.empty()) {
    ReportFailure(batch.reporter, path, "not written: " + problem);
    batch.anyFailed = true;
    for (const WadTexture& entry : batch.textures) {
      // Its texture is not in a file: like a refused picture, it keeps no sheet.
      PictureReport& report = batch.reports[entry.report];
      if (!report.preview.empty()) TakeOut(batch.preview, std::string(NameOf(report.preview)));
      report.converted = false;
      report.lump.clear();
      report.problem = path + " was not written: " + problem;
    }
    return;
  }
  for (const WadTexture& entry : batch.textures) {
    PictureReport& report = batch.reports[entry.report];
    report.output = path;
    ReportConverted(batch.reporter, report);
  }
}

// Opens the preview folder (made when missing). The same folder as the
// output's shares its names, so that no file of the run takes another's
// (--same-name PNGs and their sheets there are refused with the run's files).
bool OpenPreviewFolder(Batch& batch, std::string& problem) {
  const ConvertOptions& options = *batch.plan.options;
  const int fd = OpenOutputFolder(options.previewFolder, problem);
  if (fd < 0) return false;
  struct stat preview {}, output {};
  const bool same = fstat(fd, &preview) == 0 && fstat(batch.plan.outputFd, &output) == 0 &&
                    preview.st_dev == output.st_dev && preview.st_ino == output.st_ino;
  batch.preview = {fd,
                   options.previewFolder,
                   OutputFormat::Png,
                   options.sameName,
                   same ? &batch.takenNames : &batch.previewTakenNames,
                   same ? &batch.sameNames : &batch.previewSameNames,
                   {}};
  batch.plan.previewFd = fd;
  batch.plan.previewFolder = options.previewFolder;
  return true;
}

// Reads the run's one mask under the budget: what decoding it takes is
// admitted, and its glow bytes are held until the run ends. "" or the problem.
std::string ReadSharedMask(Batch& batch, const std::string& path) {
  InputFile input;
  input.path = path;
  IntakeRules rules;
  rules.budget = &batch.budget;
  rules.maskOnly = true;
  PictureIntake intake;
  TakeInPicture(rules, input, intake);
  const std::string problem = intake.problem;
  GlowMask& mask = batch.plan.sharedMask;
  if (problem.empty()) {
    mask.width = intake.decoded.image.width;
    mask.height = intake.decoded.image.height;
    mask.glow = GlowFromMask(intake.decoded.image.rgba);
  }
  intake.decoded = DecodeResult{};
  ReleaseIntake(batch.budget, intake, mask.glow.size());
  return problem;
}

std::string WriteReport(const ConvertOptions& options, const std::vector<PictureReport>& reports,
                        const RunFigures& figures) {
  const std::string json = ReportJson(reports, figures);
  const std::string& path = options.reportPath;
  const std::string folder = FolderOf(path);
  const std::string name(NameOf(path));
  if (name.empty()) return "not a file name";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  const OutputResult result =
      WriteOutputFile(fd, name, std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()), OutputMode::Replace);
  const std::string problem =
      result.outcome == OutputOutcome::Written ? SyncOutputs(fd, std::span(&name, 1)) : result.problem;
  close(fd);
  return problem;
}

}  // namespace

int RunBatch(const ConvertOptions& options) {
  Batch batch;
  batch.plan.options = &options;
  batch.inputs = ListInputs(options.inputs, options.glowMask.empty(), options.glowMask);
  // Nothing is read or made when a file the run may write is one of its own.
  const std::string collision = CheckRunFiles(options, batch.inputs);
  if (!collision.empty()) {
    ReportRunFailure(batch.reporter, collision);
    return 2;
  }
  batch.budget.total = options.memoryBudget != 0 ? options.memoryBudget : DefaultMemoryBudget();
  KeepNoMoreThanFits(batch.budget.total);
  // The one mask of every picture is read before anything is made, under
  // the budget, which holds its glow bytes until the run ends.
  if (!options.glowMask.empty()) {
    const std::string maskProblem = ReadSharedMask(batch, options.glowMask);
    if (!maskProblem.empty()) {
      ReportRunFailure(batch.reporter, "glow mask " + options.glowMask + ": " + maskProblem);
      return 2;
    }
    batch.plan.sharedMaskGiven = true;
  }
  // So are the palette and the light of the preview sheets.
  std::string problem = ReadRunPalette(options, batch.plan.palette);
  if (!problem.empty()) {
    ReportRunFailure(batch.reporter, "palette " + options.paletteFile + ": " + problem);
    return 2;
  }
  if (!options.previewFolder.empty()) {
    problem = ReadRunLight(options, batch.plan.palette, batch.plan.light);
    if (!problem.empty()) {
      ReportRunFailure(batch.reporter, "colour map " + options.colourMapFile + ": " + problem);
      return 2;
    }
  }
  batch.plan.outputFd = OpenOutputFolder(options.outputFolder, problem);
  if (batch.plan.outputFd < 0) {
    ReportRunFailure(batch.reporter, "output folder " + options.outputFolder + ": " + problem);
    return 2;
  }
  batch.plan.wad = options.format == OutputFormat::Wad;
  if (batch.plan.wad && !options.force &&
      faccessat(batch.plan.outputFd, options.outputFile.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
    ReportRunFailure(batch.reporter, PathIn(options.outputFolder, options.outputFile) + " exists (--force replaces it)");
    close(batch.plan.outputFd);
    return 2;
  }
  batch.output = {batch.plan.outputFd, options.outputFolder, options.format, options.sameName, &batch.takenNames,
                  &batch.sameNames, {}};
  if (!options.previewFolder.empty() && !OpenPreviewFolder(batch, problem)) {
    ReportRunFailure(batch.reporter, "preview folder " + options.previewFolder + ": " + problem);
    close(batch.plan.outputFd);
    return 2;
  }
  batch.plan.settings.allowed = AllowedByRows(options.rows);
  batch.plan.settings.brightness = options.brightness;
  batch.plan.settings.autoBrightness = options.autoBrightness;
  batch.plan.settings.metric = options.metric;
  batch.plan.settings.dither = options.dither;
  batch.plan.settings.seeThrough = options.seeThrough;
  batch.plan.settings.keyColourGiven = options.keyColourGiven;
  batch.plan.settings.keyColour = options.keyColour;
  batch.plan.settings.keepExact = options.keepExact;
  batch.plan.settings.mipLevels = batch.plan.wad;
  IntakeRules& intake = batch.plan.intake;
  intake.budget = &batch.budget;
  intake.settings = batch.plan.settings;
  intake.preview = batch.preview.fd >= 0;
  intake.sharedMask = batch.plan.sharedMaskGiven;
  intake.sharedMaskPath = options.glowMask;
  intake.sharedMaskWidth = batch.plan.sharedMask.width;
  intake.sharedMaskHeight = batch.plan.sharedMask.height;
  if (!options.sameName && !batch.plan.wad) batch.takenNames = NamesInFolder(batch.plan.outputFd);
  // The preview folder's names, unless they are the output folder's, read
  // above (which a WAD file's folder is not).
  if (!options.sameName && batch.preview.fd >= 0 && (batch.preview.taken != &batch.takenNames || batch.plan.wad)) {
    *batch.preview.taken = NamesInFolder(batch.preview.fd);
  }
  batch.slots.resize(batch.inputs.size());
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int jobs = std::min(options.jobs > 0 ? options.jobs : processors,
                            static_cast<int>(std::max<std::size_t>(1, batch.inputs.size())));
  // Finished pictures wait for the ones before them; twice the threads keeps
  // every thread busy while bounding the pictures and open files held.
  batch.window = std::min<std::size_t>(2 * static_cast<std::size_t>(jobs),
                                      batch.preview.fd >= 0 ? kMostFilesOpen / 2 : kMostFilesOpen);
  batch.reporter = StartReporter(options.quiet, batch.inputs.size());
  ReportProgress(batch.reporter, 0);

  std::vector<std::thread> threads;
  try {
    for (int i = 1; i < jobs; ++i) threads.emplace_back(Work, std::ref(batch));
  } catch (const std::system_error&) {
    // Fewer threads than asked for still convert everything.
  }
  Work(batch);
  for (std::thread& thread : threads) thread.join();
  if (batch.plan.wad) WriteWad(batch);
  for (const NamedFolder* folder : {&batch.output, &batch.preview}) {
    if (folder->written.empty()) continue;
    const std::string syncProblem = SyncOutputs(folder->fd, folder->written);
    if (!syncProblem.empty()) {
      ReportRunFailure(batch.reporter, "folder " + folder->path + ": could not sync it to the disk: " + syncProblem);
      batch.anyFailed = true;
    }
  }
  close(batch.plan.outputFd);
  if (batch.preview.fd >= 0) close(batch.preview.fd);

  if (!options.reportPath.empty()) {
    const std::string reportProblem = WriteReport(options, batch.reports, {batch.budget.total, batch.budget.peak});
    if (!reportProblem.empty()) {
      ReportFailure(batch.reporter, options.reportPath, "could not write the report: " + reportProblem);
      batch.anyFailed = true;
    }
  }
  if (!FinishReporting(batch.reporter)) batch.anyFailed = true;
  return batch.anyFailed ? 1 : 0;
}
