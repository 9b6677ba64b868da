#include "core/DiskScanner.h"

#include "core/Disk.h"
#include "platform/Held.h"
#include "platform/Installed.h"
#include "platform/Volume.h"

namespace orvane {

namespace {

// The walk goes from descriptor to descriptor and never follows a link under the top path, so it
// can't loop and can't wander out of the folder being measured.
void walk(const platform::Directory& folder, DiskScanner::Measured& into) {
  auto entries = platform::listDirectory(folder.fd());
  if (!entries) return;
  for (const auto& entry : *entries) {
    into.add(entry);
    if (!entry.isDir) continue;
    auto child = folder.child(entry.name);
    if (child.valid()) walk(child, into);
  }
}

Installed<DiskScanner::MeasureSeams>& measureSeams() {
  static Installed<DiskScanner::MeasureSeams> seams;
  return seams;
}

}  // namespace

void DiskScanner::setMeasureSeams(MeasureSeams seams) { measureSeams().set(std::move(seams)); }

void DiskScanner::Measured::add(const Entry& entry) {
  if (entry.isDir) usage.folders += entry.size;
  if (entry.isDir || entry.links < 2) {
    usage.size += entry.size;
    usage.freeable += entry.privateSize;
    return;
  }
  auto change = open.meet(entry);
  usage.size += entry.size - change.repeated;
  usage.freeable += change.completed;
}

std::optional<std::vector<DiskScanner::Entry>> DiskScanner::list(const std::string& path) {
  return platform::listDirectory(path);
}

DiskScanner::Measured DiskScanner::measured(const std::string& path) {
  Measured result;
  if (auto top = platform::entryAt(path)) {
    // A single file's clones are not looked at: it reports its whole allocation, unless another
    // link keeps it.
    if (!top->isDir) top->privateSize = top->size;
    result.add(*top);
    if (top->isDir) {
      auto folder = platform::Directory::open(path);
      if (folder.valid()) walk(folder, result);
    }
  }
  if (const auto seam = measureSeams().get().afterMeasuring) seam(path);
  return result;
}

std::optional<DiskScanner::Measured> DiskScanner::left(const std::string& path) {
  const platform::HeldItem item = platform::HeldItem::reach(path);
  if (!item.held()) {
    if (item.parent.failure().kind == platform::Unreached::Kind::missing) return Measured();
    return std::nullopt;
  }
  auto top = item.now ? platform::entryAt(item.parent.fd(), item.name) : std::nullopt;
  if (!top) return Measured();
  Measured result;
  if (!top->isDir) top->privateSize = top->size;  // as measured() counts a single file
  result.add(*top);
  if (!top->isDir) return result;
  auto folder = platform::Directory::held(item.parent.folder(item.name));
  if (!folder.valid()) return std::nullopt;
  walk(folder, result);
  return result;
}

DiskScanner::Usage DiskScanner::combined(std::vector<Measured> parts) {
  Usage sum;
  LinkTally open;
  for (auto& part : parts) {
    auto change = open.merge(std::move(part.open));
    sum.size += part.usage.size - change.repeated;
    sum.freeable += part.usage.freeable + change.completed;
    sum.folders += part.usage.folders;
  }
  return sum;
}

DiskScanner::Usage DiskScanner::usage(const std::string& path) { return measured(path).usage; }

ByteCount DiskScanner::size(const std::string& path) { return measured(path).usage.size; }

// The text test alone would let a link inside the path lead the delete out of the home folder
// (~/p/link/x with link → /), so the delete itself walks down from the real home folder and
// refuses to pass through a link at any depth. "." joins ".." among the refused components:
// "~/Library/." names the Library folder itself, one level below home.
DiskInfo DiskInfo::current() { return Disk::current()->volume(); }

DiskInfo DiskInfo::from(const platform::VolumeFigures& volume) {
  return {.total = volume.total, .free = volume.free, .used = volume.used};
}

}  // namespace orvane
