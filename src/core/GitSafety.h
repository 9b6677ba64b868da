#pragma once

#include <optional>
#include <string>
#include <vector>

// Orvane runs git on repositories it finds on disk, which may come from anywhere (an archive
// unpacked in Downloads). A repository's configuration can name commands that git runs on its own
// (core.fsmonitor, hooks, filter and diff drivers picked by .gitattributes, pagers, credential and
// ssh helpers, askpass, editors, signature checks, aliases). Every git child gets configuration
// overrides of command scope, which win over every file git reads, so that none of them runs.
namespace orvane::GitSafety {

// One configuration override, passed through GIT_CONFIG_COUNT/KEY/VALUE.
struct Override {
  std::string key;
  std::string value;

  bool operator==(const Override&) const = default;
};

// Whether `executable` is git (its file name is "git").
bool isGit(const std::string& executable);

// The leading "-C <folder>" pairs of a git argument vector, which choose the repository; a
// configuration listing run with them reads the same files as the command itself.
std::vector<std::string> folderArguments(const std::vector<std::string>& arguments);

// The arguments that list the configuration's keys (reading it runs nothing).
std::vector<std::string> listingArguments(const std::vector<std::string>& arguments);

// The keys of `git config --list --name-only -z` output.
std::vector<std::string> parseKeys(const std::string& listing);

// The fixed overrides, then for every key of `configKeys` that names a command (a filter's clean,
// smudge or process command, a diff driver's textconv or command, a merge driver, a pager, an
// alias, a credential helper, a signing program) one that empties or disables it.
std::vector<Override> overrides(const std::vector<std::string>& configKeys);

// `environment` ("NAME=value" entries) with the overrides added after any it already holds.
std::vector<std::string> withOverrides(std::vector<std::string> environment, const std::vector<Override>& overrides);

}  // namespace orvane::GitSafety
