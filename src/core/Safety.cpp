#include "core/Safety.h"

#include <algorithm>

#include "core/Demo.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/Trash.h"

namespace orvane {

namespace OrvSettings {

std::vector<std::string> roots() {
  auto stored = platform::Settings::shared().value("projectRoots");
  if (!stored || !stored->is_array()) return {platform::homeDir()};
  std::vector<std::string> result;
  for (const auto& entry : *stored) {
    if (!entry.is_string()) return {platform::homeDir()};
    result.push_back(entry.get<std::string>());
  }
  return result;
}

void setRoots(const std::vector<std::string>& roots) {
  platform::Settings::shared().set("projectRoots", roots);
}

}  // namespace OrvSettings

namespace OrvSafety {

namespace {

bool twoBelow(const std::string& path, const std::string& base) {
  std::string prefix = base + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  return platform::splitPath(path.substr(prefix.size())).size() >= 2;
}

}  // namespace

std::optional<std::string> acceptingBase(const std::string& path) {
  // "." and ".." are refused outright rather than resolved: resolving them is text work that a
  // symbolic link in the path can fool.
  if (path.empty() || platform::hasDotComponent(path)) return std::nullopt;
  std::string standard = platform::standardizePath(path);
  if (standard.find("/../") != std::string::npos) return std::nullopt;
  // A repository's or worktree's own folder is never removed.
  if (platform::lexists(standard + "/.git")) return std::nullopt;
  std::vector<std::string> bases = {platform::homeDir()};
  for (auto& root : OrvSettings::roots())
    if (std::find(bases.begin(), bases.end(), root) == bases.end()) bases.push_back(root);
  for (auto& base : bases)
    if (!base.empty() && twoBelow(standard, base)) return base;
  return std::nullopt;
}

bool canRemove(const std::string& path) { return acceptingBase(path).has_value(); }

}  // namespace OrvSafety

bool moveToTrash(const std::string& path) {
  if (Demo::on()) return false;  // demonstration runs change nothing on disk
  return platform::trashItem(path).has_value();
}

}  // namespace orvane
