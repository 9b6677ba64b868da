/*
 * Turns environment variables, the password database and raw path text into the plain absolute
 * forms that the rest of the program compares as strings. Most helpers are text work on the
 * components from splitPath, rebuilt by joinComponents; only standardizePath, environmentFolder
 * and the stat helpers touch the disk. homeDir feeds the XDG folders, tilde expansion and the home
 * guard.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/Files.h"
#include "platform/Text.h"

namespace orvane::platform {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// An empty string stands for no home, both when no entry was found and when the entry has no
// folder.
std::string passwordHome(const passwd* entry) { return entry && entry->pw_dir ? entry->pw_dir : ""; }

// An XDG variable counts only when it holds an absolute path, as the base-directory rules say.
std::string xdgFolder(const char* name, const std::string& fallbackBelowHome) {
  // A relative or empty value falls back as if unset: XDG_CACHE_HOME=cache gives $HOME/.cache.
  if (auto value = environmentPath(environment(name))) return *value;
  return joinPath(homeDir(), fallbackBelowHome);
}

std::string createdFolder(const std::string& path) {
  makeDirectories(path);  // a failure shows when the folder is first written to
  return path;
}

bool isRealDirectory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string expandTilde(const std::string& path) {
  if (path.empty() || path[0] != '~') return path;
  std::size_t slash = path.find('/');
  // The text between "~" and the first slash is a user name: "~ann/x" looks up ann, while "~" and
  // "~/x" use homeDir().
  std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string home = user.empty() ? homeDir() : passwordHome(::getpwnam(user.c_str()));
  if (home.empty()) return path;
  return slash == std::string::npos ? home : home + path.substr(slash);
}

bool sameOrAbove(const std::string& folder, const std::string& home) {
  // Whether folder is the home or lies above it: for home /home/ann, "/", "/home" and "/home/ann"
  // match, but "/home/an" does not, because the trailing slash is part of the prefix.
  return folder == "/" || folder == home || home.rfind(folder + "/", 0) == 0;
}

std::string joinComponents(bool absolute, const std::vector<std::string>& parts) {
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) result += (i ? "/" : "") + parts[i];
  return result;
}

}  // namespace

std::string homeDir() {
  // $HOME wins only when it is absolute; otherwise the password database is asked for the
  // effective user.
  if (auto home = environmentPath(environment("HOME"))) return *home;
  return passwordHome(::getpwuid(::geteuid()));
}

std::optional<std::string> environmentFolder(const std::string& value, const std::string& home) {
  std::string expanded = value;
  // Only "~" alone or "~/..." is expanded; "~ann" stays as written and is then refused as not
  // absolute.
  if (value == "~" || value.rfind("~/", 0) == 0) expanded = home + value.substr(1);
  auto folder = environmentPath(expanded);
  auto plainHome = environmentPath(home);
  // The text is checked first, so the guard holds even for a folder that does not exist and that
  // realpath cannot resolve.
  if (!folder || !plainHome || sameOrAbove(*folder, *plainHome)) return std::nullopt;
  auto realFolder = resolvedPath(*folder), realHome = resolvedPath(*plainHome);
  // Checked again after links are resolved, so a link pointing at the home or above it is refused;
  // when either side fails to resolve, only the text check counts.
  if (realFolder && realHome && sameOrAbove(*realFolder, *realHome)) return std::nullopt;
  return folder;
}

// Text work only: no link is resolved and ".." stays (the guards refuse it), so the result names
// the folder the variable named, in the one form every prefix test expects.
std::optional<std::string> environmentPath(const std::string& value) {
  if (value.empty() || value[0] != '/') return std::nullopt;
  std::vector<std::string> parts;
  for (auto& part : splitPath(value))
    if (part != ".") parts.push_back(std::move(part));
  return joinComponents(true, parts);
}

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string cacheHome() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }
std::string configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string stateHome() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }
std::string appSupportDir() { return createdFolder(joinPath(dataHome(), "Orvane")); }
std::string configDir() { return createdFolder(joinPath(configHome(), "Orvane")); }

// ".." is dropped together with the component before it only when that component is a real
// folder (not a link): then "a/dir/.." and "a" name the same folder. Behind a link, or below a
// path that does not exist, the ".." stays, so a guard that refuses ".." sees it.
std::string standardizePath(const std::string& path) {
  std::string expanded = expandTilde(path);
  if (expanded.empty()) return expanded;
  bool absolute = expanded[0] == '/';
  std::vector<std::string> parts;
  for (auto& part : splitPath(expanded)) {
    if (part == ".") continue;
    // A ".." is popped only in an absolute path, and never pops an earlier ".." that was kept
    // behind a link.
    bool poppable = absolute && part == ".." && !parts.empty() && parts.back() != "..";
    // The folder tested is the path built so far: for "/a/lnk/..", lstat finds /a/lnk to be a
    // link, so the ".." stays.
    if (poppable && isRealDirectory(joinComponents(true, parts))) parts.pop_back();
    else if (!(absolute && part == ".." && parts.empty())) parts.push_back(part);
  }
  std::string result = joinComponents(absolute, parts);
  return result.empty() ? "." : result;
}

std::vector<std::string> splitPath(const std::string& path) { return splitNonEmpty(path, '/'); }

bool isInside(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1 && path[0] == '/';
  // The size test needs at least one character after the separator, so "/a/b/" is not inside
  // "/a/b".
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string lowerExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  // "archive.TAR.GZ" gives "gz"; a dot at index 0 marks a hidden name with no extension.
  return dot == std::string::npos || dot == 0 ? "" : lowercased(name.substr(dot + 1));
}

// A bare prefix test would show a sibling such as /home/ann2 as "~2"; an empty home is none, which
// nothing lies below.
std::string tildeForm(const std::string& path, const std::string& home) {
  if (!home.empty() && path.starts_with(home + "/")) return "~" + path.substr(home.size());
  return path;
}

std::string displayPath(const std::string& path, const std::string& home) {
  return path == home ? "~" : tildeForm(path, home);
}

bool hasDotComponent(const std::string& path) {
  for (const auto& part : splitPath(path))
    if (part == "." || part == "..") return true;
  return false;
}

std::string lastComponent(const std::string& path) {
  auto parts = splitPath(path);
  // With no components, "/" or "//" names the root and "" stays empty.
  if (parts.empty()) return path.empty() ? "" : "/";
  return parts.back();
}

std::string parentPath(const std::string& path) {
  auto parts = splitPath(path);
  bool absolute = !path.empty() && path[0] == '/';
  if (parts.empty()) return absolute ? "/" : "";
  parts.pop_back();
  return joinComponents(absolute, parts);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // No second slash is added after a trailing one, so "/" and "x" give "/x"; an empty folder
  // yields the name alone.
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::optional<std::string> resolvedPath(const std::string& path) {
  // realpath allocates its result with malloc, so the unique_ptr frees it on every way out.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool lexists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolderItself(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace orvane::platform
