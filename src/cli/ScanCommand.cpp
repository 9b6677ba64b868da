// `orvane scan [path] [--top N] [--depth D] [--json]`: what fills one folder.

#include <chrono>

#include <fmt/format.h>

#include "cli/CLI.h"
#include "platform/Names.h"
#include "core/DiskScanner.h"
#include "platform/Format.h"
#include "platform/Paths.h"

namespace orvane::CLI {

namespace {

using json = nlohmann::json;

// What to show below the scanned folder: `top` children at the first level, `inner` per folder
// below it, down to `depth` levels.
struct Shape {
  std::size_t top = 20;
  std::size_t inner = 5;
  long depth = 1;
};

// Sets how many children each folder below the first level shows. It is a quarter of `top`,
// rounded down, once `top` is at least 12, and 3 otherwise. So the default 20 gives 5, 12 and 15
// give 3, and 50 gives 12.
std::size_t innerLimit(long long top) { return top >= 12 ? static_cast<std::size_t>(top / 4) : 3; }

// Declared ahead because nodeObject and childrenJSON call each other to walk the tree.
json nodeObject(const FSNode& node, const std::string& path, long level, const Shape& shape);

// The first `limit` children of the folder at `path`, each at `level`.
json childrenJSON(const FSNode& folder, const std::string& path, long level, std::size_t limit, const Shape& shape) {
  json children = json::array();
  // Children are taken in their stored order, so which ones appear follows the scanner's ordering.
  // A limit larger than the count simply lists them all.
  for (std::size_t i = 0; i < folder.children.size() && i < limit; ++i) {
    const auto& child = *folder.children[i];
    children.push_back(nodeObject(child, platform::joinPath(path, child.name), level, shape));
  }
  return children;
}

json nodeObject(const FSNode& node, const std::string& path, long level, const Shape& shape) {
  json object{{"name", node.name},       {"path", path},         {"isDir", node.isDir},
              {"size", node.size},       {"freeable", node.freeable}, {"items", node.itemCount}};
  // Files never get a children array, and folders get one only above the depth limit. With depth
  // 1, first-level nodes have none; with depth 2, each first-level folder lists up to `inner`
  // children at level 2.
  if (node.isDir && level < shape.depth) object["children"] = childrenJSON(node, path, level + 1, shape.inner, shape);
  return object;
}

void emitJSON(const FSNode& root, const std::string& path, double elapsed, const Shape& shape) {
  // The root's totals sit beside the elapsed seconds, rounded to two places, and up to `top`
  // first-level children, which start at level 1.
  emit({{"path", path},
        {"size", root.size},
        {"freeable", root.freeable},
        {"items", root.itemCount},
        {"elapsed", decimal(elapsed, 2)},
        {"smallItems", root.smallCount},
        {"smallBytes", root.smallBytes},
        {"children", childrenJSON(root, path, 1, shape.top, shape)}});
}

using Rows = std::vector<std::vector<std::string>>;

void addRows(const FSNode& node, long level, const Shape& shape, Rows& rows) {
  // Indents two spaces per level below the first and adds a slash after folder names. Level 1 gets
  // no indent and level 3 gets four spaces.
  std::string name = std::string(2 * static_cast<std::size_t>(level - 1), ' ') + node.name + (node.isDir ? "/" : "");
  rows.push_back({byteFormatter(node.freeable), byteFormatter(node.size),
                  node.isDir ? std::to_string(node.itemCount) : "", name});
  // Applies the same depth rule as nodeObject, so the text table and the JSON show the same tree.
  if (!node.isDir || level >= shape.depth) return;
  for (std::size_t i = 0; i < node.children.size() && i < shape.inner; ++i)
    addRows(*node.children[i], level + 1, shape, rows);
}

void printText(const FSNode& root, const std::string& path, double elapsed, const Shape& shape) {
  const std::string took = fmt::format("scanned in {:.1f}s", elapsed);
  printLine(escapeControl(tilde(path)) + ": " + byteFormatter(root.size) + " (" + byteFormatter(root.freeable) +
            " freeable) in " + plural(root.itemCount, "item") + ", " + took + "\n");

  Rows rows{{"REAL", "SIZE", "ITEMS", "NAME"}};
  for (std::size_t i = 0; i < root.children.size() && i < shape.top; ++i) addRows(*root.children[i], 1, shape, rows);
  // Children past `top` fold into one summary row so the column totals still add up. With 25
  // children and top 20, that row sums the last 5.
  if (root.children.size() > shape.top) {
    ByteCount real = 0, size = 0;
    for (std::size_t i = shape.top; i < root.children.size(); ++i) {
      real += root.children[i]->freeable;
      size += root.children[i]->size;
    }
    auto more = static_cast<long long>(root.children.size() - shape.top);
    rows.push_back({byteFormatter(real), byteFormatter(size), "", "(" + plural(more, "more item") + ")"});
  }
  // The root's small-item count and bytes get a row of their own, printed only when there are any.
  if (root.smallCount > 0)
    rows.push_back({"", byteFormatter(root.smallBytes), "", "(" + plural(root.smallCount, "item") + " under 1 MB)"});
  table(rows, {Align::right, Align::right, Align::right, Align::left});
  printLine("\nREAL is the space deleting would free (" + platform::facilityNames().cloneKind +
            " clones and hard links excluded).");
}

}  // namespace

int scan(const Args& args) {
  long long top = args.intOption("top", 20, 1);
  long long depth = args.intOption("depth", 1, 1);
  const bool asJSON = args.has("json");
  // With no path the home folder is scanned. The path goes through expand before it is checked as
  // a folder.
  std::string path = expand(args.positional.empty() ? "~" : args.positional.front());
  if (!platform::isDirectory(path)) {
    printError("orvane: not a folder: " + escapeControl(path));
    return 1;
  }

  // Only a scan of the file system root passes the scanner's root skip set; any other folder is
  // scanned with an empty set.
  DiskScanner scanner(path == "/" ? DiskScanner::rootSkips() : std::set<std::string>{});
  const auto start = std::chrono::steady_clock::now();
  NodePtr root;
  // The spinner calls this from its own thread while the scan runs, reading the scanner's running
  // item count, bytes and current path.
  auto progress = [&scanner] {
    auto now = scanner.progress();
    return plural(now.items, "item") + " · " + byteFormatter(now.bytes) + " · " + tilde(now.current);
  };
  // busy runs the scan on this thread and shows the spinner only when not in --json mode. root is
  // set inside the work lambda, so it is read only after busy returns.
  busy("Scanning " + tilde(path), asJSON, progress, [&] { root = scanner.scan(path); });
  // Measured around busy, so the time includes stopping the spinner.
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // `top` sets the first level and innerLimit derives the per-folder count from it. For example,
  // --top 40 --depth 2 lists 40 children, each with up to 10 below.
  Shape shape{static_cast<std::size_t>(top), innerLimit(top), static_cast<long>(depth)};
  if (asJSON) emitJSON(*root, path, elapsed, shape);
  else printText(*root, path, elapsed, shape);
  return 0;
}

}  // namespace orvane::CLI
