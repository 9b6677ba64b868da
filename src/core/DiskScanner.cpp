#include "core/DiskScanner.h"

#include "core/Demo.h"
#include "platform/Delete.h"
#include "platform/Paths.h"
#include "platform/Volume.h"

namespace orvane {

namespace {

// The walks below go from descriptor to descriptor and never follow a link under the top path,
// so they can't loop and can't wander out of the folder being measured.
void dirUsage(const platform::Directory& folder, ByteCount& size, ByteCount& freeable) {
  auto entries = platform::listDirectory(folder.fd());
  if (!entries) return;
  for (const auto& entry : *entries) {
    if (entry.isDir) {
      auto child = folder.child(entry.name);
      if (child.valid()) dirUsage(child, size, freeable);
      continue;
    }
    size += entry.size;
    if (entry.links < 2) freeable += entry.privateSize;
  }
}

ByteCount dirSize(const platform::Directory& folder) {
  auto entries = platform::listDirectory(folder.fd());
  if (!entries) return 0;
  ByteCount total = 0;
  for (const auto& entry : *entries) {
    if (!entry.isDir) {
      total += entry.size;
      continue;
    }
    auto child = folder.child(entry.name);
    if (child.valid()) total += dirSize(child);
  }
  return total;
}

}  // namespace

std::optional<std::vector<DiskScanner::Entry>> DiskScanner::list(const std::string& path) {
  return platform::listDirectory(path);
}

DiskScanner::Usage DiskScanner::usage(const std::string& path) {
  auto top = platform::entryAt(path);
  if (!top) return {};
  if (!top->isDir) return {.size = top->size, .freeable = top->links < 2 ? top->size : 0};
  Usage result;
  auto folder = platform::Directory::open(path);
  if (folder.valid()) dirUsage(folder, result.size, result.freeable);
  return result;
}

ByteCount DiskScanner::size(const std::string& path) {
  auto top = platform::entryAt(path);
  if (!top) return 0;
  if (!top->isDir) return top->size;
  auto folder = platform::Directory::open(path);
  return folder.valid() ? dirSize(folder) : 0;
}

// The text test alone would let a link inside the path lead the delete out of the home folder
// (~/p/link/x with link → /), so the delete itself walks down from the real home folder and
// refuses to pass through a link at any depth. "." joins ".." among the refused components:
// "~/Library/." names the Library folder itself, one level below home.
std::optional<platform::Removal> DiskScanner::removeReporting(const std::string& path) {
  if (Demo::on()) return std::nullopt;  // demonstration runs change nothing on disk
  std::string home = platform::homeDir();
  if (home.empty() || path.compare(0, home.size() + 1, home + "/") != 0) return std::nullopt;
  auto parts = platform::splitPath(path.substr(home.size() + 1));
  if (parts.size() < 2 || platform::hasDotComponent(path)) return std::nullopt;
  auto realHome = platform::resolvedPath(home);
  if (!realHome) return std::nullopt;
  std::string below;
  for (const auto& part : parts) below += "/" + part;
  return platform::removeTree(*realHome + below, *realHome);
}

bool DiskScanner::remove(const std::string& path) {
  auto removal = removeReporting(path);
  return removal && removal->complete();
}

DiskInfo DiskInfo::current() {
  if (Demo::on()) return {.total = 994'662'584'320, .free = 128'400'000'000};
  auto volume = platform::rootVolume();
  if (!volume) return {};
  return {.total = volume->total, .free = volume->available};
}

}  // namespace orvane
