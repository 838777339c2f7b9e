// The run's files by place and by identity: readers (inputs, masks, the
// folders of the run) go in first, then every file the run may write, each
// looked up against all that went in before it.
#include "convert/run_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "convert/naming.h"
#include "core/ascii_case.h"
#include "core/paths.h"

namespace {

namespace fs = std::filesystem;

// Where a file of the run stands: its folder (by device and inode when the
// folder exists, else by the absolute path the run will make it under) and
// its name in that folder.
using Place = std::pair<std::string, std::string>;
using Identity = std::pair<dev_t, ino_t>;

struct FileSet {
  std::map<Place, std::string> byPlace;     // the description of the first file at each place
  std::map<Identity, std::string> byFile;   // the same for each existing file, links followed
  std::map<std::string, std::string> folderKeys;  // folder path as given: its key
};

// The folder as the run finds it: "d" and its device and inode when it is
// there, else "p" and the absolute path it would be made under.
std::string FolderKey(FileSet& set, const std::string& folder) {
  const auto known = set.folderKeys.find(folder);
  if (known != set.folderKeys.end()) return known->second;
  struct stat status {};
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about a short literal + std::string.
  std::string key;
  if (stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    key += 'd';
    key += std::to_string(status.st_dev);
    key += ':';
    key += std::to_string(status.st_ino);
  } else {
    std::error_code ignored;
    key += 'p';
    key += fs::weakly_canonical(fs::absolute(folder, ignored), ignored).lexically_normal().string();
  }
  set.folderKeys.emplace(folder, key);
  return key;
}

Place PlaceOf(FileSet& set, const std::string& path) { return {FolderKey(set, FolderOf(path)), std::string(NameOf(path))}; }

// A folder of the run as a file in its parent, so that no file takes its name.
Place FolderPlace(FileSet& set, const std::string& folder) {
  std::error_code ignored;
  const fs::path absolute = fs::weakly_canonical(fs::absolute(folder, ignored), ignored).lexically_normal();
  const fs::path named = absolute.has_filename() ? absolute : absolute.parent_path();
  return {FolderKey(set, named.parent_path().string()), named.filename().string()};
}

bool IdentityOf(const std::string& path, Identity& identity) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  identity = {status.st_dev, status.st_ino};
  return true;
}

// A file the run reads, or one of its folders; the first description of a place stays.
void AddReader(FileSet& set, const Place& place, const std::string& path, const std::string& description) {
  set.byPlace.emplace(place, description);
  Identity identity;
  if (IdentityOf(path, identity)) set.byFile.emplace(identity, description);
}

// A file the run may write: "" when it is apart from everything in the set
// so far (then it goes in), or the collision.
std::string AddWriter(FileSet& set, const std::string& path, const std::string& description) {
  const Place place = PlaceOf(set, path);
  const auto atPlace = set.byPlace.find(place);
  if (atPlace != set.byPlace.end()) return description + " is also " + atPlace->second;
  Identity identity;
  const bool exists = IdentityOf(path, identity);
  if (exists) {
    const auto same = set.byFile.find(identity);
    if (same != set.byFile.end()) return description + " is also " + same->second + ", through a link";
    set.byFile.emplace(identity, description);
  }
  set.byPlace.emplace(place, description);
  return "";
}

// The report's own checks: a file name, a folder that is there or that the
// run makes, no link or special file under its name, and no name the
// editor's versions of an input may take where they are written.
std::string CheckReportPlace(FileSet& set, const ConvertOptions& options, std::span<const InputFile> inputs) {
  const std::string& report = options.reportPath;
  const std::string name(NameOf(report));
  if (name.empty() || name == "." || name == "..") return "the report " + report + " is not a file name";
  const std::string folderKey = FolderKey(set, FolderOf(report));
  if (folderKey.starts_with("p") && folderKey != FolderKey(set, options.outputFolder) &&
      (options.previewFolder.empty() || folderKey != FolderKey(set, options.previewFolder))) {
    return "the report's folder " + FolderOf(report) + " does not exist";
  }
  struct stat entry {};
  if (lstat(report.c_str(), &entry) == 0) {
    if (S_ISLNK(entry.st_mode)) return "the report " + report + " is a link, and the report is not written through one";
    if (S_ISDIR(entry.st_mode)) return "the report " + report + " is a folder";
    if (!S_ISREG(entry.st_mode)) return "the report " + report + " is not a plain file";
  }
  struct Versions {
    const std::string* folder;
    OutputFormat format;
    const char* what;
  };
  std::vector<Versions> versions;
  if (!options.sameName && options.format != OutputFormat::Wad && options.format != OutputFormat::ColourMap &&
      options.format != OutputFormat::PaletteFile) {
    versions.push_back({&options.outputFolder, options.format, "output"});
  }
  if (!options.sameName && !options.previewFolder.empty()) {
    versions.push_back({&options.previewFolder, OutputFormat::Png, "preview sheet"});
  }
  const std::string folded = UpperCase(name);
  for (const Versions& kind : versions) {
    if (folderKey != FolderKey(set, *kind.folder)) continue;
    for (const InputFile& input : inputs) {
      for (const std::string& version : VersionNamesFor(input.path, kind.format)) {
        if (version != folded) continue;
        return "the report " + report + " takes the name of a version the " + kind.what + " of " + input.path +
               " may take";
      }
    }
  }
  return "";
}

}  // namespace

std::string CheckRunFiles(const ConvertOptions& options, std::span<const InputFile> inputs) {
  FileSet set;
  for (const InputFile& input : inputs) {
    AddReader(set, PlaceOf(set, input.path), input.path, "the input " + input.path);
    if (!input.glowMask.empty()) {
      AddReader(set, PlaceOf(set, input.glowMask), input.glowMask, "the glow mask " + input.glowMask);
    }
  }
  if (!options.glowMask.empty()) {
    AddReader(set, PlaceOf(set, options.glowMask), options.glowMask, "the glow mask " + options.glowMask);
  }
  if (!options.paletteFile.empty()) {
    AddReader(set, PlaceOf(set, options.paletteFile), options.paletteFile, "the palette " + options.paletteFile);
  }
  if (!options.colourMapFile.empty()) {
    AddReader(set, PlaceOf(set, options.colourMapFile), options.colourMapFile,
              "the colour map " + options.colourMapFile);
  }
  AddReader(set, FolderPlace(set, options.outputFolder), options.outputFolder,
            "the output folder " + options.outputFolder);
  if (!options.previewFolder.empty()) {
    AddReader(set, FolderPlace(set, options.previewFolder), options.previewFolder,
              "the preview folder " + options.previewFolder);
  }

  // --same-name names a PNG output and its sheet alike: in one folder they
  // would take one name.
  if (options.sameName && options.format == OutputFormat::Png && !options.previewFolder.empty() &&
      FolderKey(set, options.previewFolder) == FolderKey(set, options.outputFolder)) {
    return "preview folder " + options.previewFolder +
           ": it is the output folder, where --same-name gives a PNG and its preview sheet one name";
  }
  std::string problem;
  // The one file of a WAD, a colour map or a palette.
  const char* oneFile = options.format == OutputFormat::Wad          ? "the WAD file "
                        : options.format == OutputFormat::ColourMap  ? "the colour map file "
                        : options.format == OutputFormat::PaletteFile ? "the palette file "
                                                                      : nullptr;
  if (oneFile != nullptr) {
    const std::string path = PathIn(options.outputFolder, options.outputFile);
    problem = AddWriter(set, path, oneFile + path);
  }
  // Versions take only names that nothing holds: only names of one's own can meet.
  for (std::size_t i = 0; problem.empty() && options.sameName && i < inputs.size(); ++i) {
    const InputFile& input = inputs[i];
    if (!input.problem.empty()) continue;
    const std::string output = PathIn(options.outputFolder, SameNameFor(input.path, options.format));
    problem = AddWriter(set, output, "the output " + output + " of " + input.path);
    if (problem.empty() && !options.previewFolder.empty()) {
      const std::string sheet = PathIn(options.previewFolder, SameNameFor(input.path, OutputFormat::Png));
      problem = AddWriter(set, sheet, "the preview sheet " + sheet + " of " + input.path);
    }
  }
  if (problem.empty() && !options.reportPath.empty()) {
    problem = CheckReportPlace(set, options, inputs);
    if (problem.empty()) problem = AddWriter(set, options.reportPath, "the report " + options.reportPath);
  }
  return problem;
}
