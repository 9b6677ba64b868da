#include "platform/SystemProgram.h"

#include <sys/stat.h>

#include "platform/Paths.h"

namespace orvane::platform {

namespace {

constexpr mode_t othersWrite = S_IWGRP | S_IWOTH;

// Why a folder on the way lets someone other than root change what lies below it, if it does.
std::optional<Failure> folderProblem(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Failure{"its folder " + folder + " can't be looked at"};
  if (st.st_uid != 0) return Failure{"its folder " + folder + " doesn't belong to root"};
  if ((st.st_mode & othersWrite) && !(st.st_mode & S_ISVTX))
    return Failure{"its folder " + folder + " can be changed by users other than root"};
  return std::nullopt;
}

// Every folder from `path`'s own up to "/".
std::vector<std::string> foldersAbove(const std::string& path) {
  std::vector<std::string> folders;
  for (std::string folder = parentPath(path);; folder = parentPath(folder)) {
    folders.push_back(folder);
    if (folder == "/" || folder.empty()) break;
  }
  return folders;
}

std::optional<Failure> programProblem(const std::string& resolved) {
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0) return Failure{"can't be looked at"};
  if (!S_ISREG(st.st_mode)) return Failure{"is not a regular file"};
  if (st.st_uid != 0) return Failure{"doesn't belong to root"};
  if (st.st_mode & othersWrite) return Failure{"can be changed by users other than root"};
  if (!(st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) return Failure{"is not executable"};
  return std::nullopt;
}

// Why `candidate` is no program of the system's, or nothing when it is one; `absent` tells that
// nothing at all is there.
std::optional<Failure> problemWith(const std::string& candidate, bool& absent) {
  absent = false;
  if (!candidate.starts_with("/")) return Failure{"is not a full path"};
  if (!lexists(candidate)) {
    absent = true;
    return Failure{"doesn't exist"};
  }
  const auto resolved = resolvedPath(candidate);
  if (!resolved) return Failure{"is a link that leads nowhere"};
  if (auto problem = programProblem(*resolved)) return problem;
  // The folders of the path as named and as resolved: whoever may change either may change what runs.
  for (const auto& path : {candidate, *resolved})
    for (const auto& folder : foldersAbove(path))
      if (auto problem = folderProblem(folder)) return problem;
  return std::nullopt;
}

}  // namespace

SystemProgram systemProgram(const std::vector<std::string>& candidates) {
  SystemProgram found;
  for (const auto& candidate : candidates) {
    bool absent = false;
    const auto problem = problemWith(candidate, absent);
    if (!problem) return {.path = candidate, .refusal = std::nullopt};
    if (!absent && !found.refusal) found.refusal = Failure{candidate + " " + problem->why};
  }
  return found;
}

}  // namespace orvane::platform
