#include "core/ProjectRoots.h"

#include <algorithm>

#include "platform/Paths.h"
#include "platform/Roots.h"

namespace orvane::ProjectRoots {

namespace {

bool inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool sameOrInside(const std::string& path, const std::string& folder) {
  return path == folder || inside(path, folder);
}

// The forms a folder is written in: as given and with its links resolved.
std::vector<std::string> forms(const std::string& folder) {
  std::vector<std::string> result = {folder};
  if (auto real = platform::resolvedPath(folder); real && *real != folder) result.push_back(*real);
  return result;
}

bool underHome(const std::string& real, const std::string& home) {
  auto plain = platform::environmentPath(home);
  if (!plain || *plain == "/") return false;
  for (const auto& form : forms(*plain))
    if (form != "/" && sameOrInside(real, form)) return true;
  return false;
}

bool onMountedDisk(const std::string& real) {
  for (auto prefix : mountPrefixes)
    for (const auto& form : forms(std::string(prefix)))
      if (inside(real, form)) return true;
  return false;
}

// A root's identity when comparing: its resolved form, or its plain text while it can't be resolved.
std::string identity(const std::string& root) {
  return platform::resolvedPath(root).value_or(platform::standardizePath(root));
}

}  // namespace

Check check(const std::string& path, const std::string& home) {
  if (path.empty() || path[0] != '/' || !platform::isDirectory(path)) return {std::nullopt, Refusal::notAFolder};
  // Judged, searched and walked to as the user's roots resolve it, so that what the listing finds
  // below it is what a removal reaches.
  const platform::TrustedRoot root = platform::projectRoot(platform::standardizePath(path));
  if (root.refused()) return {std::nullopt, Refusal::untrusted, root.sentence()};
  // With no link followed on the way, there is none to resolve but "..".
  auto real = root.followed() ? std::optional(root.real) : platform::resolvedPath(path);
  if (!real) return {std::nullopt, Refusal::notAFolder};
  if (!underHome(*real, home) && !onMountedDisk(*real))
    return {std::nullopt, Refusal::outside, root.followed() ? "it leads to " + *real : ""};
  return {*real, Refusal::none};
}

std::string refusalText(const std::string& path, Refusal refusal, const std::string& detail) {
  switch (refusal) {
    case Refusal::none: return "";
    case Refusal::notAFolder: return path + " isn't a folder, so it can't be searched for projects.";
    case Refusal::outside:
      return path + " can't be searched for projects" + (detail.empty() ? "" : " (" + detail + ")") +
             ": only folders in your home folder or on a mounted disk (in /media, /run/media or /mnt) can, "
             "because Orvane may delete what it finds there.";
    case Refusal::untrusted: return path + " can't be searched for projects. " + detail + ".";
  }
  return "";
}

std::vector<std::string> accepted(const std::vector<std::string>& stored, const std::string& home) {
  std::vector<std::string> result;
  for (const auto& root : stored)
    if (check(root, home).folder) result.push_back(root);
  return result;
}

Addition add(const std::vector<std::string>& current, const std::vector<std::string>& chosen,
             const std::string& home) {
  Addition result{.roots = current};
  for (const auto& path : chosen) {
    Check checked = check(path, home);
    if (!checked.folder) {
      result.refused.push_back({path, checked.refusal, checked.detail});
      continue;
    }
    const std::string& folder = *checked.folder;
    const bool known = std::any_of(result.roots.begin(), result.roots.end(),
                                   [&](const std::string& root) { return identity(root) == folder; });
    if (!known) result.roots.push_back(folder);
  }
  return result;
}

}  // namespace orvane::ProjectRoots
