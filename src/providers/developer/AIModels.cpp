/*
 * Builds the AI models screen: works out each tool's folders from the home folder and the
 * environment, asks the finders in AIModels.Sources.cpp what those folders hold, measures every
 * model in parallel and groups the items per tool. Measuring reads disk usage from the model's
 * path, or, for a model without one, takes the sizes its finder summed, and dates its last use
 * from its files; models idle for more than 60 days are marked and selected. Only tools that yield
 * items get a group, and groups are ordered by their total.
 */
#include "providers/developer/AIModels.h"

#include <algorithm>

#include "core/CleanupList.h"
#include "core/DiskScanner.h"
#include "core/Parallel.h"
#include "platform/FileDates.h"
#include "platform/HomeLayout.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "providers/developer/AIModels.Found.h"
#include "providers/developer/ProviderKit.h"

namespace orvane::AIModels {

namespace {

// 60 days of 86,400 seconds each.
constexpr long long kUnusedSeconds = 5'184'000;  // 60 days
// walk starts at depth 0 and stops past 7, so files up to eight folder levels deep are listed.
constexpr int kDeepestLevel = 7;

// Where each tool keeps its models; a folder that one of the tool's own variables chose is
// `Layout::checked`.
struct Folders {
  Place hub, datasets, xet, ollama, torchHub;
  std::string whisper;
  std::vector<std::string> lmstudio, gpt4all;
  std::string home;
};

// A variable counts only when set to a folder that may be used (see environmentFolder).
std::optional<std::string> variable(const Environment& env, const std::string& name, const std::string& home) {
  // An unset variable, or one environmentFolder rejects, counts as not set.
  auto value = env.find(name);
  if (value == env.end()) return std::nullopt;
  return platform::environmentFolder(value->second, home);
}

Place place(std::string path, bool named) { return {std::move(path), named ? Layout::checked : Layout::trusted}; }

// HF_HUB_CACHE wins over HF_HOME/hub, and either makes the hub checked. With only
// HF_HOME=/data/hf, hub, datasets and xet are /data/hf/hub, /data/hf/datasets and /data/hf/xet,
// all checked; with neither set they lie in ~/.cache/huggingface and are trusted. XDG_CACHE_HOME
// moves folders but never makes them checked.
Folders folders(const std::string& home, const Environment& env) {
  auto cache = variable(env, "XDG_CACHE_HOME", home).value_or(home + "/.cache");
  auto hfHome = variable(env, "HF_HOME", home);
  auto hubCache = variable(env, "HF_HUB_CACHE", home);
  auto datasets = variable(env, "HF_DATASETS_CACHE", home);
  auto ollama = variable(env, "OLLAMA_MODELS", home);
  auto torch = variable(env, "TORCH_HOME", home);
  auto hf = hfHome.value_or(cache + "/huggingface");
  return Folders{
      .hub = place(hubCache.value_or(hf + "/hub"), hubCache || hfHome),
      .datasets = place(datasets.value_or(hf + "/datasets"), datasets || hfHome),
      .xet = place(hf + "/xet", hfHome.has_value()),
      .ollama = place(ollama.value_or(home + "/.ollama/models"), ollama.has_value()),
      .torchHub = place(torch.value_or(cache + "/torch") + "/hub", torch.has_value()),
      .whisper = cache + "/whisper",
      .lmstudio = {home + "/.lmstudio/models", home + "/.cache/lm-studio/models"},
      // GPT4All's maker keeps its folder under its web domain, in the application-support folder
      // (on Linux the data folder).
      .gpt4all = platform::homePaths(platform::HomePlace::applicationSupport, "nomic.ai/GPT4All"),
      .home = home,
  };
}

// One per tool; it becomes the group "ai-" + id.
struct Source {
  std::string id, title, subtitle, icon;
  std::vector<Found> found;
};

// Results are joined in the order of `folders`.
template <typename Finder>
std::vector<Found> fromEach(const std::vector<std::string>& folders, Finder find) {
  std::vector<Found> all;
  for (const auto& folder : folders)
    for (auto& found : find(folder)) all.push_back(std::move(found));
  return all;
}

// scan pairs measured items with sources by position, so each source's `found` must keep the order
// it has here.
std::vector<Source> sources(const Folders& f) {
  const std::string model = "model";
  auto lmstudio = fromEach(f.lmstudio, [&](const std::string& folder) {
    return twoLevel(folder, model, "Download again from LM Studio's Discover tab");
  });
  auto gpt4all = fromEach(f.gpt4all, [&](const std::string& folder) {
    return files(folder, {"gguf", "bin"}, model, "Download again from GPT4All's Models page");
  });
  std::vector<Source> all;
  all.push_back({"hf", "Hugging Face", platform::tildeForm(f.hub.path, f.home), "face.smiling",
                 huggingFace(f.hub, f.datasets, f.xet)});
  all.push_back({"ollama", "Ollama", platform::tildeForm(f.ollama.path, f.home), "cube", ollama(f.ollama)});
  all.push_back({"lmstudio", "LM Studio", "Models downloaded in LM Studio.", "sparkles", std::move(lmstudio)});
  all.push_back({"torch", "PyTorch Hub", platform::tildeForm(f.torchHub.path, f.home), "flame", torchHub(f.torchHub)});
  all.push_back({"whisper", "Whisper", "OpenAI Whisper speech models.", "waveform",
                 files(f.whisper, {"pt"}, model, "Re-downloaded automatically the next time it's loaded")});
  all.push_back({"gpt4all", "GPT4All", "Models downloaded in GPT4All.", "bubble.left.and.text.bubble.right",
                 std::move(gpt4all)});
  return all;
}

// Entries with no bytes are left out.
void walk(const std::string& folder, int depth, std::vector<std::pair<std::string, ByteCount>>& out) {
  if (depth > kDeepestLevel) return;
  for (const auto& entry : DiskScanner::list(folder).value_or(std::vector<Entry>{})) {
    auto path = folder + "/" + entry.name;
    if (entry.isDir) walk(path, depth + 1, out);
    else if (entry.size >= 1) out.emplace_back(path, entry.size);
  }
}

}  // namespace

// Paths whose target or dates can't be read are skipped; when none can be read the result is
// absent.
std::optional<TimePoint> lastUsed(const std::vector<std::string>& paths) {
  std::optional<TimePoint> newest;
  for (const auto& path : paths) {
    // A model file may be a link into a blob store; the blob's use is what counts.
    auto target = platform::resolvedPath(path);
    auto dates = target ? platform::fileDates(*target) : std::nullopt;
    if (!dates) continue;
    auto used = std::max(dates->accessed, dates->modified);
    newest = std::max(newest.value_or(used), used);
  }
  return newest;
}

std::vector<std::string> largestFiles(const std::string& path, std::size_t count) {
  // Anything there but a folder (a link as itself, too) is the one file.
  auto type = platform::typeAt(path, false);
  // A path that doesn't exist has no type and falls to walk, which finds nothing, so the result is
  // empty.
  if (type && *type != EntryType::folder) return {path};
  std::vector<std::pair<std::string, ByteCount>> sized;
  walk(path, 0, sized);
  // A stable sort keeps walk order among files of equal size.
  std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> largest;
  for (std::size_t i = 0; i < sized.size() && i < count; ++i) largest.push_back(sized[i].first);
  return largest;
}

std::optional<OrvItem> item(const Found& found, TimePoint now) {
  auto usage = found.path ? DiskScanner::usage(*found.path) : DiskScanner::Usage{found.size, found.freeable};
  // A model with nothing measured is left off the screen.
  if (usage.empty()) return std::nullopt;
  std::vector<std::string> none;
  // The finder's own list comes first, then the three largest files under the path, else no files
  // and no date.
  auto files = found.files ? *found.files : found.path ? largestFiles(*found.path, 3) : none;
  auto last = lastUsed(files);
  OrvItem item{.id = found.id, .name = found.name, .size = usage.size, .freeable = usage.freeable};
  if (last) item.setDatedDetail({"Last used ", *last, ""});
  item.badges.push_back({found.badge, Badge::Tone::info});
  // Last used 61 days ago gives 5,270,400 seconds, over 5,184,000, so the model is marked and
  // selected; with no date it is never marked.
  auto idle = last ? std::chrono::duration_cast<std::chrono::seconds>(now - *last).count() : 0;
  if (last && idle > kUnusedSeconds) {
    item.badges.push_back({"unused 60+ days", Badge::Tone::warn});
    item.selected = true;
  }
  // Integer halving: size 10 GB with 4 GB freeable is below 5 GB, so the model is marked as mostly
  // shared.
  if (usage.freeable < usage.size / 2) item.badges.push_back({"mostly shared", Badge::Tone::info});
  item.action = found.action;
  if (found.path) item.revealPath = found.path;
  else if (found.files && !found.files->empty()) item.revealPath = found.files->front();
  item.restoreHint = found.restore;
  return item;
}

std::vector<std::string> modelFolders(const std::string& home, const Environment& env) {
  auto f = folders(home, env);
  std::vector<std::string> all = {f.hub.path, f.datasets.path, f.xet.path, f.ollama.path, f.torchHub.path, f.whisper};
  all.insert(all.end(), f.lmstudio.begin(), f.lmstudio.end());
  all.insert(all.end(), f.gpt4all.begin(), f.gpt4all.end());
  return all;
}

Environment processEnvironment() {
  Environment env;
  for (const auto& entry : platform::currentEnvironment()) {
    auto equals = entry.find('=');
    // The split is at the first '=', so a value may itself contain '='; emplace keeps the first of
    // two entries with the same name.
    if (equals != std::string::npos) env.emplace(entry.substr(0, equals), entry.substr(equals + 1));
  }
  return env;
}

ProviderResult scan(const std::string& home, const Environment& env) {
  auto all = sources(folders(home, env));
  std::vector<const Found*> models;
  for (const auto& source : all)
    for (const auto& found : source.found) models.push_back(&found);
  std::vector<std::optional<OrvItem>> measured(models.size());
  auto now = Clock::now();
  // Each task writes only its own slot, and the pointers stay valid because `all` is not changed
  // while measuring.
  parallelFor(models.size(), [&](std::size_t i) { measured[i] = item(*models[i], now); });

  ProviderResult result;
  std::size_t next = 0;
  for (const auto& source : all) {
    std::vector<OrvItem> items;
    // `next` walks the models in the same order they were flattened, so each measured slot returns
    // to its source.
    for (std::size_t i = 0; i < source.found.size(); ++i, ++next)
      if (measured[next]) items.push_back(std::move(*measured[next]));
    if (items.empty()) continue;
    result.groups.push_back(makeGroup("ai-" + source.id, source.title, source.subtitle, source.icon, std::vector<Badge>{},
                                      ProviderKit::bySavings(std::move(items)), std::nullopt, std::nullopt));
  }
  result.groups = ProviderKit::byTotal(std::move(result.groups));
  if (result.groups.empty()) result.note = "No local AI models found.";
  return result;
}

}  // namespace orvane::AIModels
