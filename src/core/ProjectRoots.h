#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::ProjectRoots {

// A project root is a removal base of the guard: whatever lies two levels below it may be deleted,
// and Orvane runs as root on some machines. So a root must be an existing folder that, with every
// link resolved, is the home folder, lies inside it, or lies inside a folder where removable disks
// are mounted.
inline constexpr std::array<std::string_view, 3> mountPrefixes = {"/media", "/run/media", "/mnt"};

enum class Refusal { none, notAFolder, outside };

struct Check {
  std::optional<std::string> folder;  // the resolved folder, when accepted
  Refusal refusal = Refusal::none;
};

// Judges one path against the home folder `home` (a home of "/" contains nothing).
Check check(const std::string& path, const std::string& home);

// Why a path was refused, in words for the user.
std::string refusalText(const std::string& path, Refusal refusal);

// The stored roots that pass `check`, in their stored form and order: the guard's bases.
std::vector<std::string> accepted(const std::vector<std::string>& stored, const std::string& home);

// What adding chosen folders to the roots gives.
struct Addition {
  struct Refused {
    std::string path;
    Refusal refusal;
  };
  struct Replaced {
    std::string added;                  // the resolved folder added
    std::vector<std::string> previous;  // the roots it replaced: the same folder, one inside it or one around it
  };
  std::vector<std::string> roots;
  std::vector<Refused> refused;
  std::vector<Replaced> replaced;  // only where a different folder was replaced
};

// Each chosen folder is checked and stored resolved. A folder overlapping a root (the same folder,
// one inside it or one around it) replaces that root, so no folder is searched twice and the user
// can narrow a search as well as widen it: the latest choice wins.
Addition add(const std::vector<std::string>& current, const std::vector<std::string>& chosen,
             const std::string& home);

}  // namespace orvane::ProjectRoots
