/*
 * Records, for each scanned root, the real space of its large folders in a JSON file, and compares
 * a finished scan with the one saved before it. compareAndSave reads the previous file, flattens
 * the new tree into a map from path to freeable bytes, and writes that map over the old file. It
 * then diffs the two maps with changes(), which keeps changes of at least changeThreshold, drops
 * folders whose change a folder below accounts for, and orders the rest. Paths are made valid
 * UTF-8 before they are saved or compared, so the keys of successive scans match.
 */
#include "core/Snapshots.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/Disk.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/JsonRead.h"
#include "platform/Paths.h"

namespace orvane::Snapshots {

namespace {

using json = nlohmann::json;

// Standard base64 with '=' padding: every 3 input bytes give 4 characters, so a 1-byte input gives
// two characters followed by "==".
std::string base64(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(chunk >> 18) & 63];
    out += alphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
  }
  return out;
}

// Records every node it reaches, then descends only into folders whose allocated size reaches
// expandThreshold. Nodes at depth deepestExpandedLevel + 1 are recorded but not descended into, so
// the root (depth 0) and folders up to eight levels below it appear. A root of "/" is
// special-cased so its children become "/name" rather than "//name".
void flattenInto(const FSNode& node, const std::string& path, int depth, Sizes& sizes) {
  sizes[path] = node.freeable;  // real space; the expansion test below uses allocated size
  if (depth > deepestExpandedLevel) return;
  for (const auto& child : node.children) {
    if (!child->isDir || child->size < expandThreshold) continue;
    flattenInto(*child, path == "/" ? "/" + child->name : path + "/" + child->name, depth + 1, sizes);
  }
}


// Explained when a candidate below accounts for at least 80 per cent of the change, in the same
// direction: the list then names where the space went, not every folder on the way.
bool explained(const ScanChange& folder, const std::vector<ScanChange>& candidates) {
  // Example: a folder that grew 500 MB is explained by a folder below it that grew 400 MB, since
  // 400 × 5 = 2000 ≥ 500 × 4 = 2000.
  const bool grew = folder.change() > 0;
  return std::any_of(candidates.begin(), candidates.end(), [&](const ScanChange& below) {
    bool sameWay = grew ? below.change() > 0 : below.change() <= 0;
    return sameWay && platform::isInside(below.path, folder.path) && below.magnitude() * 5 >= folder.magnitude() * 4;
  });
}

// JSON text must be UTF-8: bytes of a name that isn't are replaced, the same way on every scan.
std::string utf8(const std::string& text) {
  // Dumping with the replace handler swaps invalid bytes for the replacement character instead of
  // throwing, and parsing that text back yields the repaired string.
  return json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

}  // namespace

std::string location(const std::string& rootPath) {
  std::string folder = platform::appSupportDir() + "/snapshots";
  platform::makeDirectories(folder);  // a failure shows when the write fails
  std::string name = base64(rootPath);
  // Base64 text may contain '/', which would name a subfolder. '_' is not in its alphabet, so
  // different roots still get different names.
  std::replace(name.begin(), name.end(), '/', '_');
  return folder + "/" + name + ".json";
}

Sizes flatten(const FSNode& root) {
  Sizes sizes;
  flattenInto(root, root.name, 0, sizes);
  return sizes;
}

std::vector<ScanChange> changes(const Sizes& before, const Sizes& after, const std::string& rootPath) {
  std::vector<ScanChange> candidates;
  auto consider = [&](const std::string& path) {
    auto was = before.find(path);
    auto now = after.find(path);
    // A path missing from one map counts as 0 on that side and is marked unrecorded there.
    ScanChange change{path, was == before.end() ? 0 : was->second, now == after.end() ? 0 : now->second,
                      was != before.end(), now != after.end()};
    if (change.magnitude() >= changeThreshold) candidates.push_back(change);
  };
  // Paths of `after` come first, then those only in `before`, so each path is considered once.
  for (const auto& [path, size] : after) consider(path);
  for (const auto& [path, size] : before)
    if (!after.count(path)) consider(path);

  std::vector<ScanChange> list, rest;
  for (const auto& candidate : candidates) {
    // The root is kept first even when a folder below explains its change; any other candidate is
    // dropped when one below accounts for most of it.
    if (candidate.path == rootPath) list.push_back(candidate);  // shown whether explained or not
    else if (!explained(candidate, candidates)) rest.push_back(candidate);
  }
  // The sort is stable, so equal magnitudes keep the map's path order.
  std::stable_sort(rest.begin(), rest.end(),
                   [](const ScanChange& a, const ScanChange& b) { return a.magnitude() > b.magnitude(); });
  list.insert(list.end(), rest.begin(), rest.end());
  // The cap counts the root's entry too.
  if (list.size() > maxChanges) list.resize(maxChanges);
  return list;
}

std::optional<File> read(const std::string& path) {
  auto text = platform::readFile(path);
  if (!text) return std::nullopt;
  auto object = platform::parseOwnJson(*text);
  if (object.is_discarded()) return std::nullopt;
  // at() throws for a missing key and get() for a wrong type. Both end as nullopt, as does any
  // non-integer size, so a partly valid file is never used.
  try {
    File file;
    if (!platform::parseIsoDate(object.at("date").get<std::string>(), file.date)) return std::nullopt;
    for (const auto& [key, value] : object.at("sizes").items()) {
      if (!value.is_number_integer()) return std::nullopt;
      file.sizes[key] = value.get<ByteCount>();
    }
    return file;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

std::string encode(const File& file) {
  json sizes = json::object();
  for (const auto& [path, bytes] : file.sizes) sizes[path] = bytes;
  json object{{"date", platform::isoDate(file.date)}, {"sizes", std::move(sizes)}};
  // The replace handler keeps dump() from throwing on a path that isn't UTF-8.
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

std::optional<Comparison> compareWithSaved(const FSNode& root) {
  std::string path = location(root.name);
  // This read must come before the write below, which replaces this file.
  auto previous = read(path);

  Sizes now;
  // Keys go through utf8() so that they match the keys the next scan reads back.
  for (auto& [folder, bytes] : flatten(root)) now[utf8(folder)] = bytes;
  // The snapshot is written even when there is no previous one, so the next scan has one to
  // compare with.
  platform::writeFileAtomically(path, encode({Clock::now(), now}));  // on failure the old file stays
  if (!previous) return std::nullopt;
  // The root's key is converted the same way, so changes() can find it and list it first.
  return Comparison{previous->date, changes(previous->sizes, now, utf8(root.name))};
}

}  // namespace

std::optional<Comparison> compareAndSave(const FSNode& root) {
  // The callback captures root by reference, so it is valid only while root lives.
  return Disk::current()->changesSince([&root] { return compareWithSaved(root); });
}

}  // namespace orvane::Snapshots
