// The batch: worker threads take the inputs in order and read, decode,
// convert, encode and write each one into a file without a name. The names
// are then chosen strictly in input order, the files linked in under them
// side by side, and the report written in input order; at the end every
// file is synced to the disk at once. So names, files and report are the
// same for any number of threads.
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
#include "convert/preview_sheet.h"
#include "convert/progress.h"
#include "convert/report.h"
#include "convert/write_output.h"
#include "image/decode_image.h"
#include "image/read_file.h"
#include "core/picture_match.h"
#include "quake/mip_texture.h"
#include "quake/texture_name.h"
#include "quake/wad2.h"

namespace {

enum class OutcomeKind {
  Skipped,      // a file of a folder that is no picture
  Refused,      // report.problem says why
  WriteFailed,  // converted, but its file could not be written: report.problem holds the system's reason
  Ready,        // converted and written into file, which still has no name (a WAD's texture: held in texture)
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
  MipTexture texture;  // for a WAD file: the levels, named when every picture is done
  WholeFile previewFile;  // with --preview: the sheet, written like the output
  std::string previewName;
};

// A picture's glow mask, decoded: its size and one byte a pixel.
struct GlowMask {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> glow;
};

// A folder the batch names files in: the output folder, or the preview
// sheets' folder. Both follow the same name rules.
struct NamedFolder {
  int fd = -1;
  std::string path;
  OutputFormat format = OutputFormat::Bmp;
  std::set<std::string>* taken = nullptr;      // FoldCase of every name in the folder or chosen by this run
  std::set<std::string>* sameNames = nullptr;  // --same-name: the names this run chose
  std::vector<std::string> written;            // the files linked in, to be synced at the end
};

// The run's shared state. The settings and the output folder are fixed
// before the threads start; everything else is guarded by the lock.
struct Batch {
  const ConvertOptions* options = nullptr;
  bool wad = false;  // one WAD file of every picture
  std::vector<InputFile> inputs;
  ConversionSettings settings;
  bool sharedMaskGiven = false;  // --glow: one mask for every picture
  GlowMask sharedMask;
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
  NamedFolder output;
  // With --preview: its folder, whose name sets are the output folder's own
  // when both are one folder.
  NamedFolder preview;
  std::set<std::string> previewTakenNames;
  std::set<std::string> previewSameNames;
  std::vector<PictureReport> reports;
  std::vector<std::pair<std::size_t, MipTexture>> textures;  // for a WAD file: report number and texture
  std::size_t refused = 0;
  bool anyFailed = false;
  ProgressBar bar;
};

std::string PathIn(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::string OutputPath(const ConvertOptions& options, const std::string& name) { return PathIn(options.outputFolder, name); }

// A refused picture keeps no file that has no name yet.
void Refuse(Slot& slot, std::string problem) {
  DiscardWholeFile(slot.file);
  DiscardWholeFile(slot.previewFile);
  slot.kind = OutcomeKind::Refused;
  slot.report.converted = false;
  slot.report.problem = std::move(problem);
}

// Reads and decodes a mask picture: "" and the mask, or the problem.
std::string ReadGlowMask(const std::string& path, GlowMask& mask) {
  std::vector<uint8_t> bytes;
  const std::string readProblem = ReadWholeFile(path, bytes);
  if (!readProblem.empty()) return readProblem;
  const DecodeResult decoded = DecodeImage(bytes);
  if (!decoded.decoded) return decoded.refusal;
  mask.width = decoded.image.width;
  mask.height = decoded.image.height;
  mask.glow = GlowFromMask(decoded.image.rgba);
  return "";
}

// The glow bytes of a picture: "" and glow (empty when it has no mask), or
// why the picture cannot be converted.
std::string GlowOf(const Batch& batch, const InputFile& input, const Image& image, GlowMask& own,
                   std::span<const uint8_t>& glow) {
  const GlowMask* mask = nullptr;
  std::string path;
  if (batch.sharedMaskGiven) {
    mask = &batch.sharedMask;
    path = batch.options->glowMask;
  } else if (!input.glowMask.empty()) {
    path = input.glowMask;
    const std::string problem = ReadGlowMask(path, own);
    if (!problem.empty()) return "glow mask " + path + ": " + problem;
    mask = &own;
  }
  if (mask == nullptr) return "";
  if (mask->width != image.width || mask->height != image.height) {
    return "glow mask " + path + " is " + std::to_string(mask->width) + " x " + std::to_string(mask->height) +
           ", the picture " + std::to_string(image.width) + " x " + std::to_string(image.height);
  }
  glow = mask->glow;
  return "";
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
    ConversionSettings settings = batch.settings;
    if (batch.wad) {
      const std::string sizeProblem = CheckMipTextureSize(decoded.image.width, decoded.image.height);
      if (!sizeProblem.empty()) return Refuse(slot, sizeProblem);
      // The engine draws index 255 of a texture named {... as see-through.
      if (IsSeeThroughName(TextureName(input.path))) settings.seeThrough = true;
    }
    GlowMask ownMask;
    std::span<const uint8_t> glow;
    const std::string glowProblem = GlowOf(batch, input, decoded.image, ownMask, glow);
    if (!glowProblem.empty()) return Refuse(slot, glowProblem);
    ConvertedPicture converted = ConvertPicture(decoded.image, glow, settings);
    if (batch.preview.fd >= 0) {
      const int seeThrough = settings.seeThrough ? 255 : -1;  // the game's see-through index
      const std::string previewProblem = EncodePreviewSheet(decoded.image, converted, settings.metric, bytes, seeThrough);
      if (!previewProblem.empty()) return Refuse(slot, "preview: " + previewProblem);
      const std::string writeProblem = StartOutputFile(batch.preview.fd, bytes, slot.previewFile);
      if (!writeProblem.empty()) return Refuse(slot, "could not write a preview into " + batch.preview.path + ": " + writeProblem);
    }
    decoded = {};
    PictureReport& report = slot.report;
    report.width = converted.width;
    report.height = converted.height;
    report.rows = batch.options->rows;
    report.brightness = converted.figures.brightness;
    report.settings = settings;
    if (!glow.empty()) report.glowMask = batch.sharedMaskGiven ? batch.options->glowMask : input.glowMask;
    report.figures = converted.figures;
    if (batch.wad) {
      // Named once every picture is known: names are made unique over all of them.
      slot.texture.width = converted.width;
      slot.texture.height = converted.height;
      slot.texture.levels[0] = std::move(converted.colours);
      for (int k = 1; k < kMipLevels; ++k) slot.texture.levels[k] = std::move(converted.mipLevels[k - 1]);
      report.converted = true;
      slot.kind = OutcomeKind::Ready;
      return;
    }
    const std::string encodeProblem = EncodeOutput(converted, batch.options->format, bytes);
    if (!encodeProblem.empty()) return Refuse(slot, encodeProblem);
    report.converted = true;
    const std::string writeProblem = StartOutputFile(batch.folderFd, bytes, slot.file);
    slot.kind = writeProblem.empty() ? OutcomeKind::Ready : OutcomeKind::WriteFailed;
    if (!writeProblem.empty()) slot.report.problem = writeProblem;
  } catch (const std::bad_alloc&) {
    Refuse(slot, "not enough memory to convert the picture");
  }
}

// The first version name nothing holds yet in the folder, or "" when all 36 are taken.
std::string FreeVersion(const NamedFolder& folder, const std::string& input) {
  for (const std::string& name : VersionNamesFor(input, folder.format)) {
    if (folder.taken->count(FoldCase(name)) == 0) return name;
  }
  return "";
}

// Chooses the name of a picture's file in the folder and takes it: "" and
// the name, or the problem.
std::string ChooseName(const Batch& batch, const NamedFolder& folder, const std::string& input, std::string& name) {
  name = batch.options->sameName ? SameNameFor(input, folder.format) : FreeVersion(folder, input);
  if (name.empty()) {
    const std::vector<std::string> names = VersionNamesFor(input, folder.format);
    return "all 36 versions " + PathIn(folder.path, names.front()) + " to " + names.back() + " exist";
  }
  if (batch.options->sameName && !folder.sameNames->insert(name).second) {
    return PathIn(folder.path, name) + " was already written from another input of this run";
  }
  folder.taken->insert(FoldCase(name));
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
    if (batch.wad) {
      // A WAD's textures are named together once all are done; only the
      // preview sheet has a name of its own now.
      if (batch.preview.fd < 0) continue;
      const std::string problem = ChooseName(batch, batch.preview, input, slot.previewName);
      if (!problem.empty()) {
        Refuse(slot, problem);
        continue;
      }
      slot.stage = Stage::Named;
      batch.toLink.push_back(index);
      continue;
    }
    if (slot.kind == OutcomeKind::WriteFailed) {
      std::string name = batch.options->sameName ? SameNameFor(input, batch.options->format) : FreeVersion(batch.output, input);
      if (name.empty()) name = VersionNamesFor(input, batch.options->format).front();
      Refuse(slot, "could not write " + OutputPath(*batch.options, name) + ": " + slot.report.problem);
      continue;
    }
    std::string name;
    std::string problem = ChooseName(batch, batch.output, input, name);
    if (problem.empty() && batch.preview.fd >= 0) problem = ChooseName(batch, batch.preview, input, slot.previewName);
    if (!problem.empty()) {
      Refuse(slot, problem);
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
  const OutputMode mode = batch.options->force ? OutputMode::Replace : OutputMode::NewName;
  for (;;) {
    const std::string tried = name;
    guard.unlock();
    const OutputResult result = NameOutputFile(file, folder.fd, tried, mode);
    guard.lock();
    if (result.outcome == OutputOutcome::Written) {
      folder.written.push_back(tried);
      return "";
    }
    const std::string path = PathIn(folder.path, tried);
    if (result.outcome == OutputOutcome::Failed) return "could not write " + path + ": " + result.problem;
    if (batch.options->sameName) {
      DiscardWholeFile(file);
      return path + " exists (--force replaces it)";
    }
    name = FreeVersion(folder, input);
    if (name.empty()) {
      DiscardWholeFile(file);
      return "all 36 versions of " + path + " exist";
    }
    folder.taken->insert(FoldCase(name));
  }
}

// Removes a preview sheet this run linked in under name.
void TakeSheetOut(Batch& batch, const std::string& name) {
  unlinkat(batch.preview.fd, name.c_str(), 0);
  std::erase(batch.preview.written, name);
}

// Links a named picture's files in: its preview sheet first, so that a
// picture reported converted has both. A sheet whose picture then fails to
// take its name is taken out again: a refused picture leaves no sheet.
void LinkIn(Batch& batch, std::unique_lock<std::mutex>& guard, Slot& slot) {
  std::string problem;
  if (batch.preview.fd >= 0) {
    problem = LinkFile(batch, guard, batch.preview, slot.report.input, slot.previewFile, slot.previewName);
    if (problem.empty()) slot.report.preview = PathIn(batch.preview.path, slot.previewName);
  }
  // A WAD's texture has no file of its own.
  if (problem.empty() && !batch.wad) {
    problem = LinkFile(batch, guard, batch.output, slot.report.input, slot.file, slot.name);
    if (problem.empty()) slot.report.output = OutputPath(*batch.options, slot.name);
    if (!problem.empty() && !slot.report.preview.empty()) {
      TakeSheetOut(batch, slot.previewName);
      slot.report.preview.clear();
    }
  }
  if (!problem.empty()) {
    Refuse(slot, problem);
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
        ++batch.refused;
      } else if (batch.wad) {
        // Reported once the WAD file is written.
        batch.textures.emplace_back(batch.reports.size(), std::move(slot.texture));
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
// and the whole-file writer keeps 64 hidden temporaries at most. A picture
// with a preview sheet holds two files.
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

// The WAD file of every texture, in input order, under names made unique
// over all of them; then the report lines. Written only when every picture
// converted: a map's build had better stop than go on without a texture.
void WriteWad(Batch& batch) {
  const ConvertOptions& options = *batch.options;
  const std::string path = OutputPath(options, options.wadName);
  std::string problem;
  if (batch.refused > 0) {
    problem = std::to_string(batch.refused) + (batch.refused == 1 ? " picture was" : " pictures were") + " refused";
  }
  if (problem.empty()) {
    std::vector<std::string> inputs;
    for (const auto& [report, texture] : batch.textures) inputs.push_back(batch.reports[report].input);
    const std::vector<std::string> names = UniqueTextureNames(inputs);
    std::vector<WadLump> lumps;
    for (std::size_t i = 0; i < batch.textures.size(); ++i) {
      MipTexture& texture = batch.textures[i].second;
      texture.name = names[i];
      lumps.push_back({names[i], kMipTextureLump, MipTextureLump(texture)});
      texture = MipTexture{};
      batch.reports[batch.textures[i].first].lump = names[i];
    }
    const WadFile file = BuildWad2(lumps);
    lumps.clear();
    if (!file.built) {
      problem = file.refusal;
    } else {
      const OutputResult written =
          WriteOutputFile(batch.folderFd, options.wadName, file.bytes, options.force ? OutputMode::Replace : OutputMode::NewName);
      if (written.outcome == OutputOutcome::Written) batch.output.written.push_back(options.wadName);
      if (written.outcome == OutputOutcome::NameExists) problem = "it exists (--force replaces it)";
      if (written.outcome == OutputOutcome::Failed) problem = written.problem;
    }
  }
  if (!problem.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: not written: %s\n", path.c_str(), problem.c_str());
    batch.anyFailed = true;
    for (const auto& [report, texture] : batch.textures) {
      // Its texture is not in a file: like a refused picture, it keeps no sheet.
      const std::string& sheet = batch.reports[report].preview;
      if (!sheet.empty()) TakeSheetOut(batch, sheet.substr(sheet.find_last_of('/') + 1));
      batch.reports[report].converted = false;
      batch.reports[report].lump.clear();
      batch.reports[report].problem = path + " was not written: " + problem;
    }
    return;
  }
  for (const auto& [report, texture] : batch.textures) {
    PictureReport& entry = batch.reports[report];
    entry.output = path;
    if (!options.quiet) std::fputs((ReportLine(entry) + "\n").c_str(), stdout);
  }
  std::fflush(stdout);
}

// Opens the preview folder (made when missing). The same folder as the
// output's shares its names, so that no file of the run takes another's;
// with --same-name a PNG and its sheet would have one name there.
bool OpenPreviewFolder(Batch& batch, std::string& problem) {
  const int fd = OpenOutputFolder(batch.options->previewFolder, problem);
  if (fd < 0) return false;
  struct stat preview {}, output {};
  const bool same = fstat(fd, &preview) == 0 && fstat(batch.folderFd, &output) == 0 && preview.st_dev == output.st_dev &&
                    preview.st_ino == output.st_ino;
  // --same-name names a PNG output and its sheet alike: in one folder they
  // would take one name, and every picture would be refused.
  if (same && batch.options->sameName && batch.options->format == OutputFormat::Png) {
    close(fd);
    problem = "it is the output folder, where --same-name gives a PNG and its preview sheet one name";
    return false;
  }
  batch.preview = {fd, batch.options->previewFolder, OutputFormat::Png, same ? &batch.takenNames : &batch.previewTakenNames,
                   same ? &batch.sameNames : &batch.previewSameNames, {}};
  return true;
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
  const std::string problem =
      result.outcome == OutputOutcome::Written ? SyncOutputs(fd, std::span(&name, 1)) : result.problem;
  close(fd);
  return problem;
}

}  // namespace

int RunBatch(const ConvertOptions& options) {
  Batch batch;
  batch.options = &options;
  // The one mask of every picture is read before anything is made.
  if (!options.glowMask.empty()) {
    const std::string maskProblem = ReadGlowMask(options.glowMask, batch.sharedMask);
    if (!maskProblem.empty()) {
      std::fprintf(stderr, "huesmith-convert: glow mask %s: %s\n", options.glowMask.c_str(), maskProblem.c_str());
      return 2;
    }
    batch.sharedMaskGiven = true;
  }
  std::string problem;
  batch.folderFd = OpenOutputFolder(options.outputFolder, problem);
  if (batch.folderFd < 0) {
    std::fprintf(stderr, "huesmith-convert: output folder %s: %s\n", options.outputFolder.c_str(), problem.c_str());
    return 2;
  }
  batch.wad = options.format == OutputFormat::Wad;
  if (batch.wad && !options.force && faccessat(batch.folderFd, options.wadName.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
    std::fprintf(stderr, "huesmith-convert: %s exists (--force replaces it)\n", OutputPath(options, options.wadName).c_str());
    close(batch.folderFd);
    return 2;
  }
  batch.output = {batch.folderFd, options.outputFolder, options.format, &batch.takenNames, &batch.sameNames, {}};
  if (!options.previewFolder.empty() && !OpenPreviewFolder(batch, problem)) {
    std::fprintf(stderr, "huesmith-convert: preview folder %s: %s\n", options.previewFolder.c_str(), problem.c_str());
    close(batch.folderFd);
    return 2;
  }
  batch.inputs = ListInputs(options.inputs, options.glowMask.empty(), options.glowMask);
  batch.settings.allowed = AllowedByRows(options.rows);
  batch.settings.brightness = options.brightness;
  batch.settings.autoBrightness = options.autoBrightness;
  batch.settings.metric = options.metric;
  batch.settings.dither = options.dither;
  batch.settings.seeThrough = options.transparent;
  batch.settings.keyColourGiven = options.keyColourGiven;
  batch.settings.keyColour = options.keyColour;
  batch.settings.keepExact = options.keepExact;
  batch.settings.mipLevels = batch.wad;
  if (!options.sameName && !batch.wad) batch.takenNames = NamesInFolder(batch.folderFd);
  // The preview folder's names, unless they are the output folder's, read
  // above (which a WAD file's folder is not).
  if (!options.sameName && batch.preview.fd >= 0 && (batch.preview.taken != &batch.takenNames || batch.wad)) {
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
  if (batch.wad) WriteWad(batch);
  for (const NamedFolder* folder : {&batch.output, &batch.preview}) {
    if (folder->written.empty()) continue;
    const std::string syncProblem = SyncOutputs(folder->fd, folder->written);
    if (!syncProblem.empty()) {
      std::fprintf(stderr, "huesmith-convert: folder %s: could not sync it to the disk: %s\n", folder->path.c_str(),
                   syncProblem.c_str());
      batch.anyFailed = true;
    }
  }
  close(batch.folderFd);
  if (batch.preview.fd >= 0) close(batch.preview.fd);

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
