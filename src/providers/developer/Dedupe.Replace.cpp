#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/Clone.h"
#include "platform/Format.h"
#include "platform/OpenFiles.h"
#include "platform/Paths.h"
#include "providers/developer/Dedupe.h"
#include "providers/developer/DedupeWalk.h"

namespace orvane::Dedupe {

namespace {

using platform::FileHandle;
using platform::FileStatus;
using Attributes = std::map<std::string, std::string>;
using Reason = std::optional<std::string>;

// Temporary clones this process is dressing right now; the leftover sweep must never take them.
struct InProgress {
  std::mutex lock;
  std::set<std::string> paths;
};

InProgress& inProgress() {
  static InProgress shared;
  return shared;
}

struct Registered {
  explicit Registered(std::string path) : path(std::move(path)) {
    std::lock_guard<std::mutex> guard(inProgress().lock);
    inProgress().paths.insert(this->path);
  }
  ~Registered() {
    std::lock_guard<std::mutex> guard(inProgress().lock);
    inProgress().paths.erase(path);
  }
  std::string path;
};

bool isAclName(const std::string& name) { return name == platform::kAccessAclName || name == platform::kDefaultAclName; }

// Extended attributes other than the ACLs, which are carried and checked on their own.
std::optional<Attributes> xattrs(int fd) {
  auto names = platform::xattrNames(fd);
  if (!names) return std::nullopt;
  Attributes values;
  for (const auto& name : *names) {
    if (isAclName(name)) continue;
    auto value = platform::xattrValue(fd, name);
    if (!value) return std::nullopt;
    values[name] = std::move(*value);
  }
  return values;
}

// Byte comparison of the clone (read through its own descriptor) and the copy.
bool sameContents(int cloneFd, const std::string& copy) {
  FileHandle other = platform::openForReading(copy);
  if (!other || !platform::seekTo(cloneFd, 0)) return false;
  platform::adviseSequential(cloneFd);
  platform::adviseSequential(other.get());
  std::vector<char> a(kScratchBytes), b(kScratchBytes);
  bool same = true;
  while (same) {
    long long gotA = platform::readFully(cloneFd, a.data(), a.size());
    long long gotB = platform::readFully(other.get(), b.data(), b.size());
    if (gotA < 0 || gotB < 0 || gotA != gotB) same = false;
    else if (gotA == 0) break;
    else same = std::memcmp(a.data(), b.data(), static_cast<std::size_t>(gotA)) == 0;
  }
  platform::dropCachedPages(cloneFd);
  platform::dropCachedPages(other.get());
  return same;
}

// What the copy carries that the clone must carry too, read once before the clone is made.
struct Dress {
  unsigned flags = 0;
  Attributes xattrs;
  std::string acl;
};

std::string cloneTempPath(const std::string& copy) {
  return childPath(platform::parentPath(copy), kClonePrefix + platform::newUUID());
}

bool sameAttributes(int fd, const Attributes& expected) {
  auto now = xattrs(fd);
  return now && *now == expected;
}

bool sameAcl(int fd, const std::string& expected) {
  auto now = platform::accessAcl(fd);
  return now && *now == expected;
}

class Replacement {
 public:
  Replacement(const std::string& copy, const std::string& keep, const FileStatus& kept, const OpenFiles::KeySet& open)
      : copy_(copy), keep_(keep), kept_(kept), open_(open) {}

  Reason run() {
    if (auto reason = examine()) return reason;
    if (auto reason = readDress()) return reason;
    temp_ = cloneTempPath(copy_);
    Registered registered(temp_);
    auto made = platform::cloneToNewFile(keep_, temp_);
    if (!made.file) return cloneFailure(made.error);
    clone_ = std::move(made.file);
    Reason reason = dressAndSwap();
    if (reason) platform::discardFile(temp_);
    return reason;
  }

 private:
  Reason examine() {
    auto status = platform::fileStatus(copy_);
    if (!status) return "missing";
    if (!status->isRegular()) return "not a regular file";
    if (status->links != 1) return "hard-linked";
    if (status->isProtected) return "locked or protected";
    if (status->dev != kept_.dev) return "on a different volume";
    if (status->ino == kept_.ino) return "same file";
    if (status->size != kept_.size) return "no longer identical";
    if (status->uid != platform::effectiveUser()) return "owned by another user";
    if (open_.count({status->dev, status->ino})) return "open in another app";
    before_ = *status;
    return std::nullopt;
  }

  // The copy's flags, extended attributes and ACL, read through a descriptor of the very inode
  // that was examined.
  Reason readDress() {
    FileHandle file = platform::openForReading(copy_);
    auto status = file ? platform::fileStatus(file.get()) : std::nullopt;
    if (!status || status->ino != before_.ino || status->dev != before_.dev) return "no longer identical";
    auto flags = platform::fileFlags(file.get());
    if (!flags) return "couldn't copy file flags";
    if (platform::hasProtectedFlags(*flags)) return "locked or protected";
    auto attributes = xattrs(file.get());
    if (!attributes) return "couldn't read extended attributes";
    auto acl = platform::accessAcl(file.get());
    if (!acl) return "couldn't read permissions (ACL)";
    dress_ = {*flags, std::move(*attributes), std::move(*acl)};
    return std::nullopt;
  }

  static std::string cloneFailure(int error) {
    if (platform::isCloneUnsupported(error)) return "volume doesn't support clones";
    return "clone failed (" + platform::errorText(error) + ")";
  }

  Reason dressAndSwap() {
    const int fd = clone_.get();
    auto status = platform::fileStatus(fd);
    if (!status || status->size != before_.size) return "no longer identical";
    if (!sameContents(fd, copy_)) return "no longer identical";
    if (auto reason = prepare(fd)) return reason;
    if (auto reason = dress(fd)) return reason;
    if (auto reason = verify(fd)) return reason;
    return swap(fd);
  }

  // A new file may inherit flags, attributes or a default ACL from its folder; none of that is
  // the copy's.
  Reason prepare(int fd) {
    auto flags = platform::fileFlags(fd);
    if (!flags || (*flags != 0 && *flags != dress_.flags && !platform::setFileFlags(fd, 0)))
      return "couldn't prepare clone";
    if (!platform::setMode(fd, 0600)) return "couldn't prepare clone";
    auto names = platform::xattrNames(fd);
    if (!names) return "couldn't reset extended attributes";
    for (const auto& name : *names) {
      if (isAclName(name) || dress_.xattrs.count(name)) continue;
      if (!platform::removeXattr(fd, name)) return "couldn't reset extended attributes";
    }
    platform::removeXattr(fd, platform::kAccessAclName);
    return std::nullopt;
  }

  // Owner first: on Linux a change of owner drops file capabilities and set-id bits, so the
  // attributes and the mode are written after it.
  Reason dress(int fd) {
    if (!platform::setOwner(fd, before_.uid, before_.gid) || !platform::setMode(fd, before_.mode))
      return "couldn't copy owner or permissions";
    for (const auto& [name, value] : dress_.xattrs)
      if (!platform::setXattr(fd, name, value)) return "couldn't copy extended attributes";
    if (!dress_.acl.empty() && !platform::setXattr(fd, platform::kAccessAclName, dress_.acl))
      return "couldn't copy permissions (ACL)";
    auto flags = platform::fileFlags(fd);
    if (!flags || (*flags != dress_.flags && !platform::setFileFlags(fd, dress_.flags))) return "couldn't copy file flags";
    if (!platform::setTimes(fd, before_.accessed, before_.modified)) return "couldn't restore dates";
    return std::nullopt;
  }

  // The creation date can't be set on Linux, so it is the one thing not compared.
  Reason verify(int fd) {
    auto now = platform::fileStatus(temp_);
    auto held = platform::fileStatus(fd);
    auto flags = platform::fileFlags(fd);
    if (!now || !held || now->ino != held->ino || now->dev != held->dev || now->mode != before_.mode ||
        now->uid != before_.uid || now->gid != before_.gid || now->size != before_.size ||
        now->modified != before_.modified || !flags || *flags != dress_.flags)
      return "couldn't preserve permissions or dates";
    FileHandle copy = platform::openForReading(copy_);
    if (!copy || !sameAttributes(fd, dress_.xattrs) || !sameAttributes(copy.get(), dress_.xattrs))
      return "couldn't preserve extended attributes";
    if (!sameAcl(fd, dress_.acl) || !sameAcl(copy.get(), dress_.acl)) return "couldn't preserve permissions (ACL)";
    return unchangedCopy();
  }

  Reason unchangedCopy() const {
    auto again = platform::fileStatus(copy_);
    if (!again || again->ino != before_.ino || again->dev != before_.dev || again->size != before_.size ||
        again->modified != before_.modified || again->changed != before_.changed || again->links != 1)
      return "changed while sharing; skipped";
    // Comparing contents takes a while on a large file; a program may have opened the copy since
    // the set began, so the (at most a second old) list of open files is asked once more.
    if (OpenFiles::recent(1.0).count({before_.dev, before_.ino})) return "open in another app";
    return std::nullopt;
  }

  // The clone is made durable before it takes the copy's name, so a crash leaves the old file or
  // the whole clone.
  Reason swap(int fd) {
    if (!platform::syncFile(fd)) return "couldn't replace (" + platform::errorText(errno) + ")";
    int error = platform::renameFile(temp_, copy_);
    if (error == 0) return std::nullopt;
    if (error == EACCES || error == EPERM) return "protected from changes";
    return "couldn't replace (" + platform::errorText(error) + ")";
  }

  std::string copy_;
  std::string keep_;
  FileStatus kept_;
  const OpenFiles::KeySet& open_;
  FileStatus before_;
  Dress dress_;
  std::string temp_;
  FileHandle clone_;
};

// ".orvane-clone-" and an upper-case UUID: nothing else is ever taken for a leftover.
bool isCloneName(const std::string& name) {
  const std::string prefix = kClonePrefix;
  if (name.size() != prefix.size() + 36 || name.rfind(prefix, 0) != 0) return false;
  for (std::size_t i = 0; i < 36; ++i) {
    char c = name[prefix.size() + i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

bool dressedHere(const std::string& path) {
  std::lock_guard<std::mutex> guard(inProgress().lock);
  return inProgress().paths.count(path) > 0;
}

// A temporary clone left by a crash is a spare: its copy was never replaced. One that some
// process still holds open is being dressed right now and stays.
void sweepLeftovers(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& name : platform::namesStartingWith(folder, kClonePrefix))
    if (isCloneName(name)) found.push_back(childPath(folder, name));
  if (found.empty()) return;
  auto open = OpenFiles::snapshot();
  for (const auto& path : found) {
    auto status = platform::fileStatus(path);
    if (!status || !status->isRegular() || status->links != 1 || dressedHere(path)) continue;
    if (!open.count({status->dev, status->ino})) platform::discardFile(path);
  }
}

// Leftovers come from a crash, so each folder is swept once per process, not once per set: a
// folder holding thousands of sets is read once.
bool firstVisit(const std::string& folder) {
  static std::mutex lock;
  static std::set<std::string> swept;
  std::lock_guard<std::mutex> guard(lock);
  return swept.insert(folder).second;
}

void sweepFolders(const std::string& keep, const std::vector<std::string>& copies) {
  std::set<std::string> folders = {platform::parentPath(keep)};
  for (const auto& copy : copies) folders.insert(platform::parentPath(copy));
  for (const auto& folder : folders)
    if (firstVisit(folder)) sweepLeftovers(folder);
}

std::string failureSummary(const std::vector<std::string>& failures, std::size_t copies) {
  if (failures.size() == 1) return failures.front();
  std::string text = std::to_string(failures.size()) + " of " + std::to_string(copies) + " copies skipped: ";
  for (std::size_t i = 0; i < std::min<std::size_t>(3, failures.size()); ++i) text += (i ? "; " : "") + failures[i];
  return text;
}

}  // namespace

std::optional<std::string> cloneReplace(const std::string& keep, const std::vector<std::string>& copies) {
  auto kept = platform::fileStatus(keep);
  if (!kept || !kept->isRegular() || kept->isProtected) return platform::lastComponent(keep) + " is missing or changed; rescan";
  sweepFolders(keep, copies);
  const auto open = OpenFiles::recent(1.0);
  std::vector<std::string> failures;
  for (const auto& copy : copies) {
    if (auto reason = Replacement(copy, keep, *kept, open).run())
      failures.push_back(platform::lastComponent(copy) + ": " + *reason);
  }
  if (failures.empty()) return std::nullopt;
  return failureSummary(failures, copies.size());
}

std::optional<std::string> cloneReplace(const std::vector<DupSet>& sets) {
  auto results = parallel<std::string>(static_cast<long>(sets.size()), [&](long i, char*) -> std::optional<std::string> {
    const auto& set = sets[static_cast<std::size_t>(i)];
    if (set.paths.empty()) return std::nullopt;
    return cloneReplace(set.paths.front(), std::vector<std::string>(set.paths.begin() + 1, set.paths.end()));
  });
  std::vector<std::string> failures;
  for (auto& result : results)
    if (result) failures.push_back(*result);
  if (failures.empty()) return std::nullopt;
  std::string text = std::to_string(failures.size()) + " of " + std::to_string(sets.size()) + " sets not fully shared: ";
  for (std::size_t i = 0; i < std::min<std::size_t>(2, failures.size()); ++i) text += (i ? "; " : "") + failures[i];
  return text;
}

}  // namespace orvane::Dedupe
