/*
 * Classifies a start from its first command-line word and the display variables, and lists where
 * the desktop face library is looked for.
 */
#include "entry/Launch.h"

#include <cstdlib>
#include <filesystem>

namespace orvane::Launch {

namespace {
// An unset variable (null) and an empty one are both treated as absent.
bool present(const char* value) { return value != nullptr && *value != '\0'; }
}  // namespace

bool isApplicationLaunch(const std::vector<std::string>& words) {
  // No words at all means the desktop started it.
  if (words.empty() || words.front() == loginArgument) return true;
  for (std::string_view prefix : {"-psn", "-NS", "-Apple"})
    if (words.front().starts_with(prefix)) return true;
  return false;
}

bool isLoginLaunch(const std::vector<std::string>& words) {
  // An empty word list is never a login launch.
  return !words.empty() && (words.front() == loginArgument || words.front() == olderLoginArgument);
}

DisplayEnvironment displayEnvironment() {
  return {std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM")};
}

bool hasDisplay(const DisplayEnvironment& environment) {
  return present(environment.display) || present(environment.waylandDisplay) || present(environment.qtPlatform);
}

std::vector<std::string> faceCandidates(const std::string& executable) {
  const std::filesystem::path folder = std::filesystem::path(executable).parent_path();
  // The folder is resolved, so its ".." is its parent and the path can be shortened for the
  // message that names it.
  const std::filesystem::path installed = (folder / ORVANE_FACE_FROM_BINDIR / faceFile).lexically_normal();
  return {(folder / faceFile).string(), installed.string()};
}

}  // namespace orvane::Launch
