// The batch's memory budget: the limits the process runs under, the sizes
// --memory takes, what a picture's conversion costs, and the admission of
// pictures under the lock.
#include "convert/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// The limit in the file (a control group's "max" or a number), or 0 for none.
uint64_t LimitIn(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text) || text == "max") return 0;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The memory limit of the process's control group, or 0 for none: the
// version 2 hierarchy's memory.max, or the version 1 memory controller's
// limit, of its own group or of the root the container sees.
uint64_t ControlGroupLimit() {
  std::ifstream groups("/proc/self/cgroup");
  std::vector<std::string> files;
  for (std::string line; std::getline(groups, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty()) {
      files.push_back("/sys/fs/cgroup" + path + "/memory.max");
      files.push_back("/sys/fs/cgroup/memory.max");
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      files.push_back("/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes");
      files.push_back("/sys/fs/cgroup/memory/memory.limit_in_bytes");
    }
  }
  uint64_t least = 0;
  for (const std::string& file : files) {
    const uint64_t limit = LimitIn(file);
    if (limit != 0 && (least == 0 || limit < least)) least = limit;
  }
  return least;
}

uint64_t ResourceLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

}  // namespace

uint64_t UsableMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  uint64_t usable = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : uint64_t{4} << 30;
  for (const uint64_t limit : {ControlGroupLimit(), ResourceLimit(RLIMIT_AS), ResourceLimit(RLIMIT_DATA)}) {
    if (limit != 0) usable = std::min(usable, limit);
  }
  return usable;
}

uint64_t DefaultMemoryBudget() { return UsableMemory() / 2; }

std::string ParseMemorySize(std::string_view text, uint64_t& bytes) {
  const std::string refusal = "--memory takes a size such as 512M, 4G or 25%, not '" + std::string(text) + "'";
  std::size_t digits = 0;
  while (digits < text.size() && ((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.')) ++digits;
  if (digits == 0) return refusal;
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + digits, number);
  if (error != std::errc() || end != text.data() + digits) return refusal;
  std::string unit(text.substr(digits));
  for (char& c : unit) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  double value = 0;
  if (unit == "%") {
    if (number > 100) return "--memory takes a share of at most 100%, not '" + std::string(text) + "'";
    value = number / 100 * static_cast<double>(UsableMemory());
  } else {
    const std::string units = "KMGT";
    if (unit.empty() || units.find(unit[0]) == std::string::npos) return refusal;
    const std::string rest = unit.substr(1);
    if (!rest.empty() && rest != "B" && rest != "IB") return refusal;
    value = number;
    for (std::size_t power = 0; power <= units.find(unit[0]); ++power) value *= 1024;
  }
  if (value < 1 || value > 9.0e18) return "--memory takes a size of at least 1K, not '" + std::string(text) + "'";
  bytes = static_cast<uint64_t>(value);
  return "";
}

std::string FormatBytes(uint64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  }
  return text;
}

uint64_t ConversionCost(const ConversionCostInputs& inputs) {
  const PictureHeader& picture = *inputs.picture;
  const ConversionSettings& settings = inputs.settings;
  const uint64_t pixels = uint64_t{picture.width} * picture.height;
  // Red, green, blue, alpha for each pixel, and the indices of a picture stored so.
  const uint64_t decoded = pixels * (picture.indexed ? 5 : 4);
  const uint64_t glow = inputs.withGlow ? pixels : 0;
  // The colour search's tables, for every distinct colour (of each kind,
  // ordinary and glowing), as measured (bench/README.md): the picture match
  // about 56 bytes a colour, the brightness search about 96. Dithering keeps
  // rows and errors instead, 3 bytes a pixel, and in the perceptual metric a
  // table of the distinct colours' points as well.
  const uint64_t kinds = inputs.withGlow ? 2 : 1;
  const uint64_t perColour = settings.autoBrightness ? 96 : 56;
  const auto tableFor = [&](uint64_t colours) {
    return (picture.indexed ? std::min<uint64_t>(colours, 256 * kinds) : std::min(colours, kinds << 24)) * perColour +
           16 * kMiB;
  };
  uint64_t search = tableFor(pixels);
  if (settings.dither != DitherMethod::None) {
    search = pixels * 3 + (settings.metric == ColourMetric::Perceptual ? search : 0);
  }
  // After the full size, the three smaller levels (a third of its pixels,
  // kept with their colours) are averaged and matched, without dithering.
  const uint64_t mips = settings.mipLevels ? pixels * 3 + tableFor(pixels / 3) : 0;
  const uint64_t sheet = inputs.preview ? 32 * kMiB : 0;

  // The phases of a conversion, each with what is alive in it.
  const uint64_t decoding = picture.heldBytes + picture.workingBytes + decoded;
  if (inputs.maskOnly) return decoding + pixels + 8 * kMiB;
  uint64_t masking = 0;
  if (inputs.mask != nullptr) {
    const PictureHeader& mask = *inputs.mask;
    masking = decoded + mask.heldBytes + mask.workingBytes + pixels * (mask.indexed ? 5 : 4) + glow;
  }
  const uint64_t matching = decoded + glow + pixels + std::max(search, mips) + sheet;
  // Fixed: the palette tables, a few rows, the encoder's buffers.
  return std::max({decoding, masking, matching}) + 8 * kMiB;
}

uint64_t WadTextureCost(uint32_t width, uint32_t height) {
  // Four levels of a third more than the full size: kept, copied into the
  // lump, and copied into the file's bytes.
  return uint64_t{width} * height * 4 / 3 * 3;
}

bool AdmitCost(MemoryBudget& budget, uint64_t cost) {
  std::unique_lock<std::mutex> guard(budget.lock);
  for (;;) {
    if (cost > budget.total - budget.held) return false;
    if (cost <= budget.total - budget.inUse) {
      budget.inUse += cost;
      budget.peak = std::max(budget.peak, budget.inUse);
      return true;
    }
    budget.released.wait(guard);
  }
}

void ReleaseCost(MemoryBudget& budget, uint64_t cost) {
  {
    const std::lock_guard<std::mutex> guard(budget.lock);
    budget.inUse -= std::min(cost, budget.inUse);
  }
  budget.released.notify_all();
}

void HoldCost(MemoryBudget& budget, uint64_t cost) {
  {
    const std::lock_guard<std::mutex> guard(budget.lock);
    budget.held = std::min(budget.inUse, budget.held + cost);
  }
  budget.released.notify_all();
}
