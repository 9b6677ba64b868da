#include "providers/developer/Dedupe.Leftovers.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "core/Road.h"
#include "core/Safety.h"
#include "platform/Mounts.h"
#include "platform/OpenFiles.h"
#include "platform/Paths.h"
#include "providers/developer/Dedupe.h"
#include "providers/developer/DedupeWalk.h"

namespace orvane::Dedupe {

namespace {

using platform::FileStatus;
using platform::ListedFile;
using platform::ListedPath;

bool sameContents(int a, int b) {
  if (!platform::seekTo(a, 0) || !platform::seekTo(b, 0)) return false;
  std::vector<char> first(kScratchBytes), second(kScratchBytes);
  for (;;) {
    long long gotA = platform::readFully(a, first.data(), first.size());
    long long gotB = platform::readFully(b, second.data(), second.size());
    if (gotA < 0 || gotA != gotB) return false;
    if (gotA == 0) return true;
    if (std::memcmp(first.data(), second.data(), static_cast<std::size_t>(gotA)) != 0) return false;
  }
}

// A leftover was a clone of the kept file that never took its copy's place, so it holds exactly
// the kept file's bytes. A file that only looks like one (a user's own, with other contents) stays.
bool isSpareClone(const ListedPath& leftover, int keep, const FileStatus& kept) {
  ListedFile file = platform::openListed(leftover);
  auto status = file.file ? platform::fileStatus(file.file.get()) : std::nullopt;
  if (!status || !status->isRegular() || status->links != 1 || status->isProtected || status->dev != kept.dev ||
      status->ino == kept.ino || status->size != kept.size || status->uid != platform::effectiveUser())
    return false;
  return sameContents(file.file.get(), keep);
}

// The leftovers in each folder, from one listing per folder and process (the scan's, where it
// found the folder): leftovers come from a crash, so a folder holding thousands of sets is read
// once, not once per set.
struct Listed {
  std::mutex lock;
  std::map<std::string, std::vector<std::string>> leftovers;

  static Listed& all() {
    static Listed listed;
    return listed;
  }

  void note(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const auto& name : names)
      if (OrvSafety::isLeftoverCloneName(name)) found.push_back(childPath(folder, name));
    std::lock_guard<std::mutex> guard(lock);
    leftovers.try_emplace(folder, std::move(found));
  }

  std::vector<std::string> in(const std::string& folder) {
    {
      std::lock_guard<std::mutex> guard(lock);
      if (auto it = leftovers.find(folder); it != leftovers.end()) return it->second;
    }
    note(folder, platform::namesStartingWith(folder, OrvSafety::leftoverClonePrefix));
    std::lock_guard<std::mutex> guard(lock);
    return leftovers[folder];
  }
};

}  // namespace

void noteListing(const std::string& folder, const std::vector<std::string>& prefixedNames) {
  Listed::all().note(folder, prefixedNames);
}

std::vector<std::string> sweepLeftovers(const ListedPath* copies, std::size_t count, int keep, const FileStatus& kept) {
  std::set<std::string> folders;
  for (std::size_t i = 0; i < count; ++i) folders.insert(platform::parentPath(copies[i].path));
  std::vector<std::string> found;
  for (const auto& folder : folders)
    for (auto& path : Listed::all().in(folder)) found.push_back(std::move(path));
  if (found.empty()) return {};
  auto open = OpenFiles::snapshot();
  std::vector<std::string> stayed;
  for (const auto& path : found) {
    const platform::HeldItem leftover = platform::HeldItem::reach(path);
    if (!leftover.now || open.count({leftover.now->device, leftover.now->inode})) continue;
    if (!isSpareClone({path, leftover.now}, keep, kept)) continue;
    const Road::Outcome outcome = Road::removeTree({path, leftover.now}, OrvSafety::leftoverClone(path));
    if (outcome.state == Road::Outcome::State::left) stayed.push_back(Road::failureLine(platform::lastComponent(path), outcome));
  }
  return stayed;
}

}  // namespace orvane::Dedupe
