/*
 * Builds the sample disk-usage tree and size comparison for a Linux-style home in the demo. node
 * estimates an item count at one per 2 MB, sorts each node's children largest first and links them
 * to their parent. lensTree nests .local/share and .cache under the root. changes returns one
 * comparison built on first use.
 */
#include <algorithm>
#include <chrono>

#include "demo/DemoData.h"

#include "core/Demo.h"

namespace orvane::DemoData {

namespace {

// A 9.6 GB folder thus counts 4,800 items, and anything below 2 MB counts 1.
constexpr ByteCount bytesPerItem = 2'000'000;
constexpr long sampleHomeItems = 6'214'380;

NodePtr node(std::string name, ByteCount size, std::vector<NodePtr> children, bool isDir) {
  auto made = std::make_shared<FSNode>(std::move(name), isDir, size, size);
  made->itemCount = size >= bytesPerItem ? static_cast<long>(size / bytesPerItem) : 1;
  // Largest first, with ties kept in the order given, so the root's list order does not decide how
  // it is shown.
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

// A Linux developer's home. The children don't add up to their folder: the rest stands for what
// is too small to list.
NodePtr lensTree() {
  auto code = folder(codeFolder, 96 * GB,
                     {folder("orbit-mobile", 21 * GB), folder("acme-web", 18 * GB), folder("ml-experiments", 14 * GB),
                      folder("ledger-rs", 11 * GB), folder("pixel-app", 9 * GB), folder("atlas-api", 6 * GB),
                      folder("design-system", 5 * GB), folder("marketing-site", 3 * GB)});
  // share lists 71.2 of its 74 GB, and .local holds share plus state, 75.4 of 78 GB. share is
  // built before .local because a child must exist before its parent takes it in.
  auto share = folder("share", 74 * GB,
                      {folder("containers", 45'600'000'000), folder("flatpak", 11 * GB), folder("JetBrains", 9 * GB),
                       folder("Trash", 5'600'000'000)});
  auto local = folder(".local", 78 * GB, {share, folder("state", 1'400'000'000)});
  auto cache = folder(".cache", 33 * GB,
                      {folder("huggingface", 9'600'000'000), folder("JetBrains", 4'800'000'000),
                       folder("go-build", 2'600'000'000), folder("google-chrome", 1'900'000'000),
                       folder("pip", 1'300'000'000), folder("spotify", 1 * GB), folder("yarn", 700'000'000),
                       folder("thumbnails", 400'000'000)});
  auto root = folder(Demo::sampleHome, 386 * GB,
                     {code, local, folder("Videos", 38 * GB), cache, folder("Pictures", 31 * GB),
                      folder("Android", 29 * GB), folder(".ollama", 14 * GB), folder("Music", 12 * GB),
                      folder("Documents", 11 * GB), folder(".android", 9 * GB), folder(".config", 6 * GB),
                      folder("Downloads", 4'100'000'000), file("ubuntu-24.04.iso", 2'700'000'000),
                      folder(".npm", 2'400'000'000), folder(".gradle", 2'100'000'000),
                      folder(".rustup", 1'900'000'000)});
  // At 2 MB per item, 386 GB would give only 193,000, so the root's count is set directly.
  root->itemCount = sampleHomeItems;
  return root;
}

const Snapshots::Comparison& changes() {
  // home is read on every call but used only by the first one, which builds the static comparison.
  // Its time, 604,800 seconds (seven days) before that call, stays fixed afterwards. The
  // containers row ends at 45.6 GB, the size lensTree gives that folder.
  const std::string home = Demo::sampleHome;
  static const Snapshots::Comparison sample{
      Clock::now() - std::chrono::seconds(604'800),
      {
          {home, 371 * GB, 386 * GB},
          {home + "/" + codeFolder + "/acme-web/.worktrees", 2 * GB, 9'400'000'000},
          {home + "/.local/share/containers", 41 * GB, 45'600'000'000},
          {home + "/.ollama/models", 9 * GB, 13'700'000'000},
          {home + "/Downloads", 6 * GB, 4'100'000'000},
      }};
  return sample;
}

}  // namespace orvane::DemoData
