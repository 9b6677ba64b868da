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
// are mounted. A link on its way is followed only where the user's roots follow it
// (platform/Roots.h): one that someone else could have made leaves the root unsearched.
inline constexpr std::array<std::string_view, 3> mountPrefixes = {"/media", "/run/media", "/mnt"};

enum class Refusal { none, notAFolder, outside, untrusted };

struct Check {
  std::optional<std::string> folder;  // the resolved folder, when accepted
  Refusal refusal = Refusal::none;
  // outside: where a link on the way leads ("it leads to /srv/code"), else empty; untrusted: why
  // the link isn't followed (platform::TrustedRoot::sentence).
  std::string detail;
};

// Judges one path against the home folder `home` (a home of "/" contains nothing).
Check check(const std::string& path, const std::string& home);

// Why a path was refused, in words for the user; `detail` is the check's.
std::string refusalText(const std::string& path, Refusal refusal, const std::string& detail = "");

// The stored roots that pass `check`, in their stored form and order: the guard's bases.
std::vector<std::string> accepted(const std::vector<std::string>& stored, const std::string& home);

// What adding chosen folders to the roots gives.
struct Addition {
  struct Refused {
    std::string path;
    Refusal refusal;
    std::string detail;
  };
  std::vector<std::string> roots;
  std::vector<Refused> refused;
};

// Each chosen folder is checked and appended resolved, unless it is already a root (the same
// folder, perhaps through a link). A folder inside or around a root is added beside it: every root
// the user chose stays searched, and a project found under two of them is listed once where the
// projects are discovered.
Addition add(const std::vector<std::string>& current, const std::vector<std::string>& chosen,
             const std::string& home);

}  // namespace orvane::ProjectRoots
