/*
 * Opens the folder holding a path that lies below a base, one component at a time from the base,
 * and keeps the final name to act on relative to that folder.
 */
#include "platform/Beneath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/Paths.h"

namespace orvane::platform {

namespace {

std::optional<std::vector<std::string>> componentsBelow(const std::string& path, const std::string& base) {
  // Only an absolute, non-empty base is accepted.
  if (base.empty() || base[0] != '/') return std::nullopt;
  // The slash stops "/srv/ab" from matching "/srv/abc/x".
  std::string prefix = base.back() == '/' ? base : base + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::string below = path.substr(prefix.size());
  auto parts = splitPath(below);
  // No components means the path is the base itself.
  if (parts.empty() || hasDotComponent(below)) return std::nullopt;
  return parts;
}

}  // namespace

Beneath::Beneath(const std::string& path, const std::string& base) {
  auto parts = componentsBelow(path, base);
  if (!parts) {
    error = EINVAL;
    return;
  }
  int at = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Every component except the last is opened, and each parent is closed once its child is open.
  for (std::size_t i = 0; at >= 0 && i + 1 < parts->size(); ++i) {
    int next = ::openat(at, (*parts)[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved because close may overwrite errno before the failure is read below.
    int failure = errno;
    ::close(at);
    at = next;
    errno = failure;
  }
  if (at < 0) {
    error = errno;
    return;
  }
  fd = at;
  name = parts->back();
}

Beneath::~Beneath() {
  if (fd >= 0) ::close(fd);
}

}  // namespace orvane::platform
