#include "core/Removals.h"

#include "core/Model.h"

namespace orvane::Removals {

namespace {

SignalOf<const Change&> announced;

// Whether `path` is `base` or lies beneath it, compared by whole components.
bool atOrBelow(const std::string& path, const std::string& base) {
  if (base.empty()) return false;
  if (path == base) return true;
  const std::string prefix = base.back() == '/' ? base : base + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

Connection observe(std::function<void(const Change&)> observer) { return announced.connect(std::move(observer)); }

void announce(const Change& change) {
  if (change.gone.empty() && change.changed.empty() && change.back.empty()) return;
  announced.emit(change);
}

std::vector<std::string> pathsOf(const OrvItem& item) {
  std::vector<std::string> paths = item.action.paths;
  paths.insert(paths.end(), item.action.frees.begin(), item.action.frees.end());
  if (paths.empty() && item.revealPath) paths.push_back(*item.revealPath);
  return paths;
}

// An item all of whose paths went is gone; one that lost only some of them, or holds something
// that went or a folder that changed, is changed and must be measured again.
Effect effectOn(const std::vector<std::string>& itemPaths, const Change& change) {
  std::size_t went = 0;
  bool touched = false;
  for (const auto& path : itemPaths) {
    bool pathWent = false;
    for (const auto& gone : change.gone) {
      if (atOrBelow(path, gone)) pathWent = true;
      else if (atOrBelow(gone, path)) touched = true;
    }
    for (const auto& changed : change.changed)
      if (atOrBelow(path, changed) || atOrBelow(changed, path)) touched = true;
    if (pathWent) ++went;
  }
  if (!itemPaths.empty() && went == itemPaths.size() && !touched) return Effect::gone;
  return went > 0 || touched ? Effect::changed : Effect::none;
}

bool mayRaise(const std::vector<std::string>& watched, const Change& change) {
  if (!change.back.empty()) return true;
  for (const auto& folder : watched)
    for (const auto& changed : change.changed)
      if (atOrBelow(changed, folder) || atOrBelow(folder, changed)) return true;
  return false;
}

}  // namespace orvane::Removals
