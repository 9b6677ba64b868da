#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Held.h"
#include "platform/Types.h"

namespace orvane::GitRepos {

// How long git gc keeps unreachable objects in a repository: what git under Orvane reads for
// gc.pruneExpire there, from the user's settings that GitUserConfig honours, their files' and
// their environment's (a repository's own configuration that sets it keeps git from running at
// all). Git is asked, as it decides which of the user's files apply (an includeIf's condition)
// and which value counts, with the same settings as the git gc that follows.
struct PruneExpiry {
  enum class Said {
    nothing,  // set nowhere: git gc is told to prune at once, as it always was
    value,    // the user's value, which git gc accepts
    refused,  // the user's value, which git gc refuses to run with
    unknown,  // git couldn't be asked
  };
  Said said = Said::unknown;
  std::string value;
  std::string refusal;  // for Said::refused: why git gc wouldn't run, for the row
  // Where the user's value keeps some: what of the repository's loose objects git gc keeps, as
  // git's own prune lists the unreachable ones and their files take on disk; absent where git
  // couldn't be asked.
  std::optional<ByteCount> kept;

  // The setting, as git reads it for `repo` (named as listed), and whether git gc accepts it.
  static PruneExpiry asked(const std::string& git, const std::string& repo, const std::vector<platform::ListedPath>& named);
  // Counts what git gc keeps of the loose objects with the user's value (`kept`).
  void measure(const std::string& git, const std::string& repo, const std::vector<platform::ListedPath>& named);

  // Whether git gc keeps some unreachable objects: the user's setting says how long, or git
  // couldn't be asked whether it does.
  bool keeps() const { return said == Said::unknown || (said == Said::value && value != "now"); }
  // What git gc frees of `loose` bytes of loose objects: all of them where it keeps none; where it
  // keeps some, less what it keeps, and nothing where that couldn't be told.
  ByteCount freedOf(ByteCount loose) const;
};

// git gc, told to prune at once only where git reads no gc.pruneExpire; otherwise git reads the
// user's setting itself, as the user's own git gc does.
std::vector<std::string> gcCommand(const std::string& git, const std::string& repo, const PruneExpiry& expiry);

// What git gc does with unreachable objects, in the user's words where they set it.
std::string pruneWords(const PruneExpiry& expiry);

}  // namespace orvane::GitRepos
