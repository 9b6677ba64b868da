/*
 * Finds the models each tool has downloaded and turns each into a Found, before anything is
 * measured. Folders are read through DiskScanner listings, and a folder that can't be listed
 * simply yields nothing. In a trusted folder every entry of the right kind is offered; in a folder
 * a variable chose (Layout::checked) an entry is offered only when it is laid out as the tool lays
 * it out. Hugging Face, PyTorch Hub and plain-file tools give one Found per folder or file. Ollama
 * models are read from manifests that name blobs by digest, and blobs shared by several manifests
 * are counted first, so only a model's own blobs count as freeable and go with it.
 */
#include <algorithm>
#include <cctype>
#include <map>

#include <nlohmann/json.hpp>

#include "core/DiskScanner.h"
#include "core/Safety.h"
#include "core/Shell.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "providers/developer/AIModels.Found.h"
#include "providers/developer/AIModels.h"
#include "platform/Text.h"

namespace orvane::AIModels {

namespace {

// The restore hint for hub entries and torch checkpoints, whose tools fetch them again when they
// are loaded.
const std::string kRedownloaded = "Re-downloaded automatically the next time it's loaded";
// The folder Ollama names after its default registry host inside "manifests".
const std::string kOllamaRegistry = "registry.ollama.ai";

// An empty name is not hidden; only a leading dot counts.
bool hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// A folder that is missing or can't be read lists as empty, so a tool that isn't installed yields
// no models rather than an error.
std::vector<Entry> listing(const std::string& folder) {
  return DiskScanner::list(folder).value_or(std::vector<Entry>{});
}

// A model held by one folder or file: deleted behind the guard, else moved to the Trash.
Found atPath(const std::string& path, std::string name, std::string badge,
             std::optional<std::vector<std::string>> files, std::string restore) {
  // The action is fixed when the model is found; size and freeable stay 0 because item() measures
  // a model that has a path from that path.
  auto action = OrvSafety::canRemove(path) ? OrvAction::removePaths({path}) : OrvAction::trash({path});
  return Found{path, std::move(name), std::move(badge), path, 0, 0, std::move(files), std::move(action),
               std::move(restore)};
}

// Every occurrence splits: "models--org--name" gives {"models", "org", "name"}. Text without the
// separator, even empty text, gives one part, so parts[0] always exists.
std::vector<std::string> splitAll(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// With {"models", "org", "name"}, from 1 and glue "/", the result is "org/name"; a `from` at or
// past the end gives "".
std::string joined(const std::vector<std::string>& parts, std::size_t from, const std::string& glue) {
  std::string text;
  for (auto i = from; i < parts.size(); ++i) text += (i > from ? glue : "") + parts[i];
  return text;
}

// ---- Layouts, checked in a folder that an environment variable chose ----

// Whether an entry named one of `names` lies in `folder` or up to `levels` folders below it.
bool holdsWithin(const std::string& folder, const std::set<std::string>& names, int levels) {
  // With levels 0 only the folder's own entries are checked; each level of recursion spends one.
  // The search is depth-first and stops at the first match.
  for (const auto& entry : listing(folder)) {
    if (names.count(entry.name)) return true;
    if (entry.isDir && levels > 0 && holdsWithin(folder + "/" + entry.name, names, levels - 1)) return true;
  }
  return false;
}

// A hub entry (models--org--name) keeps its files in blobs, refs and snapshots.
bool isHubRepository(const std::string& path) {
  // Any one of the three folders is enough.
  return platform::isDirectory(path + "/blobs") || platform::isDirectory(path + "/snapshots") ||
         platform::isDirectory(path + "/refs");
}

// Only the first 64 characters must be lower-case hexadecimal, so a digest name with anything
// after it also counts.
bool isDigestName(const std::string& name) {
  return name.size() >= 64 && std::all_of(name.begin(), name.begin() + 64, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A prepared dataset keeps a dataset_info.json three folders down (name/config/version/hash); the
// downloads folder holds files named by the digest of what was downloaded.
bool isDatasetCache(const std::string& path, const std::string& name) {
  // One digest-named entry is enough to mark the downloads folder.
  if (name == "downloads") {
    auto entries = listing(path);
    return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return isDigestName(e.name); });
  }
  // Three levels below `path` reach path/config/version/hash, where dataset_info.json lies.
  return holdsWithin(path, {"dataset_info.json"}, 3);
}

// Either cache folder, directly inside or one folder down, marks the Xet folder.
bool isXetCache(const std::string& path) { return holdsWithin(path, {"chunk-cache", "shard-cache"}, 1); }

// A hub repository always carries the hubconf.py that torch.hub.load reads.
bool isTorchRepository(const std::string& path) {
  // A folder named hubconf.py does not count.
  return platform::exists(path + "/hubconf.py") && !platform::isDirectory(path + "/hubconf.py");
}

// Applied only in a checked torch hub folder, matched against lowerExtension of each file name.
const std::set<std::string> checkpointExts = {"pth", "pt", "ckpt", "safetensors", "bin"};

// A trusted folder offers every entry; a checked one only what `laidOut` confirms.
bool offered(Layout layout, bool laidOut) { return layout == Layout::trusted || laidOut; }

// Hub entries are named kind--org--name: "datasets--org--set" becomes "org/set" with the badge
// "dataset". A name without "--" splits into one part and is skipped, as are plain files and
// unknown kinds. The newest-use dates come from the three largest files under blobs, where the
// data lies.
std::vector<Found> hubModels(const Place& hub) {
  static const std::map<std::string, std::string> kinds = {
      {"models", "model"}, {"datasets", "dataset"}, {"spaces", "space"}};
  std::vector<Found> found;
  for (const auto& entry : listing(hub.path)) {
    auto parts = splitAll(entry.name, "--");
    auto kind = kinds.find(parts[0]);
    if (!entry.isDir || parts.size() < 2 || kind == kinds.end()) continue;
    auto path = hub.path + "/" + entry.name;
    if (!offered(hub.layout, isHubRepository(path))) continue;
    found.push_back(atPath(path, joined(parts, 1, "/"), kind->second,
                           largestFiles(path + "/blobs", 3), kRedownloaded));
  }
  return found;
}

// Folder names carry "___" where the dataset name has "/": "org___set" is listed as "org/set".
// Hidden folders and plain files are skipped.
std::vector<Found> datasetCaches(const Place& datasets) {
  std::vector<Found> found;
  for (const auto& entry : listing(datasets.path)) {
    if (!entry.isDir || hidden(entry.name)) continue;
    auto path = datasets.path + "/" + entry.name;
    if (!offered(datasets.layout, isDatasetCache(path, entry.name))) continue;
    found.push_back(atPath(path, replacedAll(entry.name, "___", "/"),
                           "dataset cache", std::nullopt, "Rebuilt the next time the dataset is loaded"));
  }
  return found;
}

// ---- Ollama ----

struct Layer {
  // The blob's path below the models folder and the size the manifest declares for it.
  std::string blob;
  ByteCount size = 0;
};

// The manifest file's path, the model's display name, and its layers in manifest order, where one
// blob may appear twice.
struct Manifest {
  std::string file;
  std::string name;
  std::vector<Layer> layers;
};

// A missing or non-numeric size counts as 0; a fractional size is cut to whole bytes.
ByteCount declaredSize(const nlohmann::json& entry) {
  auto size = entry.find("size");
  if (size == entry.end() || !size->is_number()) return 0;
  return size->is_number_float() ? static_cast<ByteCount>(size->get<double>()) : size->get<ByteCount>();
}

// Layers are taken only when every element is an object, so a single odd element drops all of
// them; the config entry still counts and is added last.
std::vector<nlohmann::json> manifestEntries(const nlohmann::json& manifest) {
  std::vector<nlohmann::json> entries;
  auto layers = manifest.find("layers");
  if (layers != manifest.end() && layers->is_array() &&
      std::all_of(layers->begin(), layers->end(), [](const auto& l) { return l.is_object(); }))
    entries.assign(layers->begin(), layers->end());
  auto config = manifest.find("config");
  if (config != manifest.end() && config->is_object()) entries.push_back(*config);
  return entries;
}

std::vector<Layer> readLayers(const Place& models, const std::string& file, bool& ok) {
  auto text = platform::readFile(file);
  auto manifest = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  // A file that can't be read or doesn't parse (parse is called without exceptions) is not an
  // object, so `ok` is false.
  ok = manifest.is_object();
  std::vector<Layer> layers;
  if (!ok) return layers;
  for (const auto& entry : manifestEntries(manifest)) {
    auto digest = entry.find("digest");
    if (digest == entry.end() || !digest->is_string()) continue;
    // A digest not in the strict "sha256:" form gives no blob and is skipped.
    if (auto blob = blobPath(models.path, digest->get<std::string>()))
      layers.push_back({*blob, declaredSize(entry)});
  }
  // A manifest that names no blob is no model's manifest.
  ok = offered(models.layout, !layers.empty());
  return layers;
}

// With host registry.ollama.ai, space "library", model "llama3" and tag "latest" the name is
// "llama3:latest"; space "team" gives "team/llama3:latest"; another host "example.com" gives
// "example.com/team/llama3:latest".
std::string modelName(const std::string& host, const std::string& space, const std::string& model,
                      const std::string& tag) {
  std::string name = model;
  if (host != kOllamaRegistry) name = host + "/" + space + "/" + model;
  else if (space != "library") name = space + "/" + model;
  return name + ":" + tag;
}

std::vector<std::string> subfolders(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : listing(folder))
    if (entry.isDir) names.push_back(entry.name);
  return names;
}

// Manifests lie at manifests/host/space/model/tag, one file per tag. A checked folder without a
// blobs folder offers nothing.
std::vector<Manifest> manifests(const Place& models) {
  std::vector<Manifest> found;
  if (!offered(models.layout, platform::isDirectory(models.path + "/blobs"))) return found;
  auto root = models.path + "/manifests";
  for (const auto& host : subfolders(root))
    for (const auto& space : subfolders(root + "/" + host))
      for (const auto& model : subfolders(root + "/" + host + "/" + space)) {
        auto folder = root + "/" + host + "/" + space + "/" + model;
        for (const auto& tag : listing(folder)) {
          if (tag.isDir || hidden(tag.name)) continue;
          bool ok = false;
          auto file = folder + "/" + tag.name;
          auto layers = readLayers(models, file, ok);
          if (ok) found.push_back({file, modelName(host, space, model, tag.name), std::move(layers)});
        }
      }
  return found;
}

// Order of first appearance is kept and repeats dropped, so a blob listed twice is counted once
// per manifest in `counts`.
std::vector<std::string> distinctBlobs(const Manifest& manifest) {
  std::vector<std::string> blobs;
  for (const auto& layer : manifest.layers)
    if (std::find(blobs.begin(), blobs.end(), layer.blob) == blobs.end()) blobs.push_back(layer.blob);
  return blobs;
}

// The files are deleted behind the guard only when every path passes canRemove; otherwise the
// whole set is trashed. Without the ollama tool that fallback is the action itself.
OrvAction ollamaAction(const std::optional<std::string>& tool, const std::string& name,
                       const std::vector<std::string>& paths) {
  bool guarded = std::all_of(paths.begin(), paths.end(), OrvSafety::canRemove);
  auto fallback = guarded ? OrvAction::removePaths(paths) : OrvAction::trash(paths);
  if (!tool) return fallback;
  auto action = OrvAction::custom([tool = *tool, name, fallback]() -> std::optional<Failure> {
    // The tool deletes the model's data itself; only when it can't do we remove what is ours.
    // OLLAMA_HOST may point at another machine, whose copy is not what this screen lists: the
    // tool talks to the local server, or fails and the files go directly. It isn't confined as the
    // tools that remove files themselves are: the server removes them, in its own process.
    if (Shell::run(tool, {"rm", name}, 120, {"OLLAMA_HOST"}).code == 0) return std::nullopt;
    return fallback.perform();
  });
  // Whatever the tool says, these must have left this disk; what is still there goes only while it
  // is what was listed.
  action.frees = paths;
  // Each path is paired by index with the fallback's listed entry for it, so `listed` must hold
  // one entry per path in the same order.
  for (std::size_t i = 0; i < paths.size(); ++i) action.named.push_back({paths[i], fallback.listed[i]});
  return action;
}

// The manifest file is the id. With no path, item() uses the size and freeable set here, and the
// files list only the blobs that exist, for the last-use date.
Found ollamaModel(const Manifest& manifest, const std::map<std::string, int>& counts,
                  const std::optional<std::string>& tool) {
  Found found{manifest.file, manifest.name, "model", std::nullopt, 0, 0, std::vector<std::string>{},
              OrvAction{}, "ollama pull " + manifest.name};
  std::vector<std::string> unique;
  for (const auto& blob : distinctBlobs(manifest)) {
    if (platform::exists(blob)) found.files->push_back(blob);
    // A blob that only this manifest names is this model's own; the others stay for the models
    // sharing them.
    if (counts.at(blob) == 1) unique.push_back(blob);
  }
  // Declared sizes are summed over every layer, so a blob missing from disk still counts toward
  // the size.
  for (const auto& layer : manifest.layers) found.size += layer.size;
  // Only the model's own blobs are freeable: two tags sharing one large blob each free just their
  // own config blob.
  for (const auto& blob : unique) found.freeable += DiskScanner::usage(blob).freeable;
  std::sort(unique.begin(), unique.end());
  // The action removes the manifest first, then the model's own blobs in sorted order.
  unique.insert(unique.begin(), manifest.file);
  found.action = ollamaAction(tool, manifest.name, unique);
  return found;
}

}  // namespace

std::optional<std::string> blobPath(const std::string& models, const std::string& digest) {
  static const std::string prefix = "sha256:";
  if (digest.size() != prefix.size() + 64 || digest.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  bool hex = std::all_of(digest.begin() + prefix.size(), digest.end(),
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  if (!hex) return std::nullopt;
  // "sha256:" followed by 64 digits becomes models/blobs/sha256-<digits>, the colon turned into a
  // dash.
  return models + "/blobs/sha256-" + digest.substr(prefix.size());
}

// Hub entries come first, then dataset caches, then the Xet folder as a single item when it exists
// and is offered.
std::vector<Found> huggingFace(const Place& hub, const Place& datasets, const Place& xet) {
  auto found = hubModels(hub);
  for (auto& model : datasetCaches(datasets)) found.push_back(std::move(model));
  if (platform::exists(xet.path) && offered(xet.layout, isXetCache(xet.path)))
    found.push_back(atPath(xet.path, "Xet download cache", "cache", std::nullopt,
                           "Rebuilt automatically during downloads"));
  return found;
}

// Every manifest is read and its blobs counted before any model is built, so each model knows
// which blobs others also use. The tool is looked up once per scan.
std::vector<Found> ollama(const Place& models) {
  auto all = manifests(models);
  std::map<std::string, int> counts;
  for (const auto& manifest : all)
    for (const auto& blob : distinctBlobs(manifest)) ++counts[blob];
  auto tool = Shell::which("ollama");
  std::vector<Found> found;
  for (const auto& manifest : all) found.push_back(ollamaModel(manifest, counts, tool));
  return found;
}

// Models lie two levels down, publisher/model; files at either level and hidden names are skipped.
std::vector<Found> twoLevel(const std::string& root, const std::string& badge,
                            const std::string& restore) {
  std::vector<Found> found;
  for (const auto& publisher : listing(root)) {
    if (!publisher.isDir || hidden(publisher.name)) continue;
    auto folder = root + "/" + publisher.name;
    for (const auto& model : listing(folder))
      if (model.isDir && !hidden(model.name))
        found.push_back(atPath(folder + "/" + model.name, publisher.name + "/" + model.name,
                               badge, std::nullopt, restore));
  }
  return found;
}

// An empty `exts` accepts every file. Each file lists itself as its only file for the last-use
// date.
std::vector<Found> files(const std::string& folder, const std::set<std::string>& exts,
                         const std::string& badge, const std::string& restore) {
  std::vector<Found> found;
  for (const auto& entry : listing(folder)) {
    if (entry.isDir || hidden(entry.name)) continue;
    if (!exts.empty() && !exts.count(platform::lowerExtension(entry.name))) continue;
    auto path = folder + "/" + entry.name;
    found.push_back(atPath(path, entry.name, badge, std::vector<std::string>{path}, restore));
  }
  return found;
}

std::vector<Found> torchHub(const Place& hub) {
  // A trusted checkpoints folder offers files of any extension; a checked one only checkpoint
  // extensions.
  auto exts = hub.layout == Layout::checked ? checkpointExts : std::set<std::string>{};
  auto found = files(hub.path + "/checkpoints", exts, "checkpoint", kRedownloaded);
  for (const auto& entry : listing(hub.path)) {
    // The checkpoints folder is listed above, not as a repository.
    if (!entry.isDir || hidden(entry.name) || entry.name == "checkpoints") continue;
    auto path = hub.path + "/" + entry.name;
    if (!offered(hub.layout, isTorchRepository(path))) continue;
    found.push_back(atPath(path, entry.name, "repo", std::nullopt, "Re-downloaded automatically by torch.hub.load"));
  }
  return found;
}

}  // namespace orvane::AIModels
