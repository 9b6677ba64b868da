/*
 * Builds the sample disk-usage tree and size comparison for the demo. folder and file both go
 * through node, which estimates an item count from size, sorts children largest first and points
 * each child at its parent. lensTree assembles a home from these. changes returns one fixed
 * comparison for a few of the tree's paths.
 */
#include <algorithm>
#include <chrono>

#include "demo/Demo.h"

#include "core/Demo.h"

namespace orvane::Demo {

namespace {

// One estimated item per 2 MB: a 142 GB folder counts 71,000 items, and anything under 2 MB counts
// 1.
constexpr ByteCount bytesPerItem = 2'000'000;
constexpr long sampleHomeItems = 6'214'380;

NodePtr node(std::string name, ByteCount size, std::vector<NodePtr> children, bool isDir) {
  auto made = std::make_shared<FSNode>(std::move(name), isDir, size, size);
  made->itemCount = size >= bytesPerItem ? static_cast<long>(size / bytesPerItem) : 1;
  // Largest first. stable_sort keeps equal sizes in the order given, so callers may list children
  // in any order.
  std::stable_sort(children.begin(), children.end(), [](const NodePtr& a, const NodePtr& b) { return a->size > b->size; });
  for (const auto& child : children) child->parent = made;
  made->children = std::move(children);
  return made;
}

constexpr ByteCount GB = 1'000'000'000;

}  // namespace

NodePtr folder(std::string name, ByteCount size, std::vector<NodePtr> children) {
  return node(std::move(name), size, std::move(children), true);
}

NodePtr file(std::string name, ByteCount size) { return node(std::move(name), size, {}, false); }

// The children don't add up to their folder: the rest stands for what is too small to list.
NodePtr lensTree() {
  // Library's listed children add up to 139 of its 142 GB. developer is built the same way,
  // listing 87 of its 96 GB.
  auto library = folder("Library", 142 * GB,
                        {folder("Developer", 71 * GB), folder("Application Support", 28 * GB),
                         folder("Containers", 19 * GB), folder("Caches", 9 * GB), folder("Group Containers", 7 * GB),
                         folder("Mobile Documents", 5 * GB)});
  auto developer = folder("Developer", 96 * GB,
                          {folder("orbit-mobile", 21 * GB), folder("acme-web", 18 * GB),
                           folder("ml-experiments", 14 * GB), folder("ledger-rs", 11 * GB), folder("pixel-ios", 9 * GB),
                           folder("atlas-api", 6 * GB), folder("design-system", 5 * GB),
                           folder("marketing-site", 3 * GB)});
  auto root = folder(sampleHome, 386 * GB,
                     {library, developer, folder("Movies", 38 * GB), folder("Pictures", 31 * GB),
                      folder(".ollama", 14 * GB), folder("Music", 12 * GB), folder("Documents", 11 * GB),
                      folder(".colima", 9 * GB), folder("Downloads", 4'100'000'000), folder("Desktop", 3'200'000'000),
                      file("ubuntu-24.04.iso", 2'700'000'000), folder(".npm", 2'400'000'000),
                      folder(".gradle", 2'100'000'000), folder(".rustup", 1'900'000'000),
                      folder(".cargo", 1'300'000'000), folder(".pyenv", 900'000'000)});
  // The per-size estimate would give the 386 GB root only 193,000 items, so the count is set
  // directly.
  root->itemCount = sampleHomeItems;
  return root;
}

// Static, so the comparison and its time are built once, on the first call: seven days (604,800
// seconds) before it. Later calls return the same reference. Each row gives a path and two sizes;
// Downloads goes from 6 GB to 4.1 GB while the others grow.
const Snapshots::Comparison& changes() {
  static const Snapshots::Comparison sample{
      Clock::now() - std::chrono::seconds(604'800),
      {
          {sampleHome, 371 * GB, 386 * GB},
          {std::string(sampleHome) + "/Developer/acme-web/.worktrees", 2 * GB, 9'400'000'000},
          {std::string(sampleHome) + "/Library/Developer/CoreSimulator", 41 * GB, 45'600'000'000},
          {std::string(sampleHome) + "/.ollama/models", 9 * GB, 13'700'000'000},
          {std::string(sampleHome) + "/Downloads", 6 * GB, 4'100'000'000},
      }};
  return sample;
}

}  // namespace orvane::Demo
