/*
 * Finds a repository's git folders by following the records git reads: ".git" files, "commondir"
 * and each worktree's "gitdir". It then walks those folders once each, so later questions are
 * answered from the walk. A Tree walks one folder against a budget it shares with others. It notes
 * entries git would wait on when opening them, and the first link, mount or special entry under
 * each top name git rewrites. When measuring, it also adds up disk usage. Trees keeps the shared
 * folder's tree first and reuses any tree that covers a folder asked about, walking a new root
 * only when none does.
 */
#include "core/GitSafety.Walks.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace orvane::GitSafety::Walks {

namespace {

// A repository of git's making has none: past this many entries that git would wait on, one
// more is not worth remembering, and a git folder the walk can't answer for is refused.
constexpr std::size_t mostWaiting = 256;

// For "refs/heads/main" this gives "refs"; with no slash, find returns npos and substr keeps the
// whole string.
std::string firstComponent(const std::string& relative) { return relative.substr(0, relative.find('/')); }

}  // namespace

std::string under(const std::string& folder, const std::string& path) {
  // An absolute path is kept; "../x" is joined below folder as written, not resolved.
  return !path.empty() && path.front() == '/' ? path : platform::joinPath(folder, path);
}

std::optional<std::string> recordedPath(const std::string& path, const std::string& prefix, const std::string& folder) {
  auto text = platform::readFile(path, largestRecord);
  // An empty prefix matches any text, as the "commondir" and "gitdir" records hold a bare path.
  if (!text || !text->starts_with(prefix)) return std::nullopt;
  std::string target = text->substr(prefix.size());
  while (!target.empty() && (target.back() == '\n' || target.back() == '\r')) target.pop_back();
  // A record holding only line ends names no path.
  if (target.empty()) return std::nullopt;
  return under(folder, target);
}

bool holdsRepository(const std::string& folder) {
  if (!platform::lexists(platform::joinPath(folder, "HEAD"))) return false;
  // A "commondir" record stands in for objects and refs, which live in the shared folder it names.
  if (platform::lexists(platform::joinPath(folder, "commondir"))) return true;
  return platform::isDirectory(platform::joinPath(folder, "objects")) && platform::isDirectory(platform::joinPath(folder, "refs"));
}

std::optional<std::string> gitFolderIn(const std::string& folder) {
  const std::string dotGit = platform::joinPath(folder, ".git");
  if (platform::isDirectory(dotGit)) return dotGit;
  // A ".git" that exists but isn't a folder is read as a "gitdir: " record, relative to folder.
  if (platform::lexists(dotGit)) return recordedPath(dotGit, "gitdir: ", folder);
  if (holdsRepository(folder)) return folder;
  return std::nullopt;
}

std::optional<std::string> commonOf(const std::string& gitFolder) {
  const std::string record = platform::joinPath(gitFolder, "commondir");
  // Without "commondir" the git folder is its own shared folder.
  if (!platform::lexists(record)) return platform::resolvedPath(gitFolder);
  auto common = recordedPath(record, "", gitFolder);
  return common ? platform::resolvedPath(*common) : std::nullopt;
}

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  auto entries = platform::listDirectory(folder);
  if (!entries) return names;
  for (const auto& entry : *entries)
    if (entry.isDir || platform::isDirectory(platform::joinPath(folder, entry.name))) names.push_back(entry.name);
  return names;
}

std::vector<std::string> linkedFolders(const std::string& common) {
  std::vector<std::string> folders;
  // A missing worktrees folder lists no names, so no folders.
  for (const auto& name : folderNames(common + "/worktrees")) folders.push_back(common + "/worktrees/" + name);
  return folders;
}

// "gitdir" holds "<checkout>/.git", relative to the worktree's git folder when git writes
// relative paths.
std::optional<std::string> linkedCheckout(const std::string& linkedGitFolder) {
  auto dotGit = recordedPath(platform::joinPath(linkedGitFolder, "gitdir"), "", linkedGitFolder);
  if (!dotGit) return std::nullopt;
  // Dropping the "/.git" leaf the record holds leaves the checkout.
  return platform::parentPath(*dotGit);
}

bool opensWithoutWaiting(const std::string& path, EntryType type) {
  // When the link's type can't be read, judged is empty, which doesn't equal other, so it counts
  // as opening without waiting.
  auto judged = type == EntryType::link ? platform::typeAt(path, true) : std::optional(type);
  return judged != EntryType::other;
}

bool opensWithoutWaiting(const std::string& path) {
  auto type = platform::typeAt(path, false);
  // An entry whose type can't be read counts as opening without waiting.
  return !type || opensWithoutWaiting(path, *type);
}

const std::vector<std::string>& rewritten() {
  static const std::vector<std::string> names = {
      "objects", "refs", "reftable", "logs", "packed-refs", "worktrees", "index", "shallow", "info", "lfs",
      "rr-cache", "HEAD", "ORIG_HEAD", "config", "config.worktree", "gc.pid", "gc.log"};
  return names;
}

Tree::Tree(std::string root, long& budget, bool measure) : root_(std::move(root)), mount_(platform::mountAt(root_)) {
  if (measure)
    if (auto top = platform::entryAt(root_); top && top->isDir) whole_.add(*top);
  const auto end = platform::walkTree(root_, budget, [&](const std::string& relative, const Entry& entry) {
    return visit(relative, entry, measure);
  }, {.listing = {.privateSizes = measure}});
  // Any end but done leaves the tree incomplete, so firstWaiting then answers unknown when it
  // finds nothing.
  if (end != platform::WalkEnd::done) complete_ = false;
}

// Every entry is looked at for every question, and every folder entered, mounts included: git
// reads what is mounted inside its folder as any other entry.
platform::Step Tree::visit(const std::string& relative, const Entry& entry, bool measure) {
  if (!opensWithoutWaiting(platform::joinPath(root_, relative), entry.type)) {
    // Past mostWaiting the entry isn't kept; clearing complete_ keeps a later empty answer from
    // reading as certain.
    if (waiting_.size() < mostWaiting) waiting_.push_back(relative);
    else complete_ = false;
  }
  const std::string top = firstComponent(relative);
  const auto& names = rewritten();
  const bool rewrites = std::find(names.begin(), names.end(), top) != names.end();
  // Only the first offence per top name is kept, in walk order; a mount is checked before a link.
  if (rewrites && !offences_.count(top)) {
    using What = Offence::What;
    if (entry.mount != mount_) offences_[top] = {relative, What::mounted};
    else if (entry.type == EntryType::link) offences_[top] = {relative, What::link};
    else if (entry.type != EntryType::regular && entry.type != EntryType::folder) offences_[top] = {relative, What::other};
  }
  if (measure) {
    whole_.add(entry);
    // Every entry under "objects/..." adds to parts_["objects"].
    if (rewrites) parts_[top].add(entry);
  }
  return platform::Step::next;
}

bool Tree::covers(const std::string& folder) const {
  if (folder == root_) return true;
  // With root "/r", "/r/a/b" is covered only if resolving it gives it back unchanged, so no link
  // lies on the way.
  return folder.starts_with(root_ + "/") && platform::resolvedPath(folder) == folder;
}

Tree::Waiting Tree::firstWaiting(const std::string& folder) const {
  // With root "/r" and folder "/r/worktrees/w", prefix is "worktrees/w/"; folder must be the root
  // or below it.
  const std::string prefix = folder == root_ ? "" : folder.substr(root_.size() + 1) + "/";
  for (const auto& entry : waiting_) {
    if (!entry.starts_with(prefix)) continue;
    const std::string relative = entry.substr(prefix.size());
    const std::string top = firstComponent(relative);
    if (top != "modules" && top != "worktrees") return {relative};
  }
  // Nothing recorded matches: unknown only when the walk missed entries.
  return {std::nullopt, !complete_};
}

std::optional<Tree::Offence> Tree::firstOffence(const std::string& name) const {
  auto found = offences_.find(name);
  if (found == offences_.end()) return std::nullopt;
  return found->second;
}

std::map<std::string, DiskScanner::Usage> Tree::parts() const {
  std::map<std::string, DiskScanner::Usage> usages;
  for (const auto& [name, measured] : parts_) usages[name] = measured.usage;
  return usages;
}

Trees::Trees(const std::optional<std::string>& common) {
  if (!common) return;
  // The shared folder is walked first and measured, spending budget_ before any other tree.
  trees_.push_back(std::make_unique<Tree>(*common, budget_, true));
  common_ = trees_.back().get();
}

const Tree& Trees::covering(const std::string& folder) {
  for (const auto& tree : trees_)
    if (tree->covers(folder)) return *tree;
  // Trees are held by unique_ptr, so references already handed out stay valid as the vector grows.
  trees_.push_back(std::make_unique<Tree>(folder, budget_, false));
  return *trees_.back();
}

}  // namespace orvane::GitSafety::Walks
