#include "cli/CLI.h"

namespace orvane::CLI {

namespace {

// Stands in for a screen whose provider is not built yet.
Provider pending(const std::string& word) {
  return [word] {
    return ProviderResult{{}, "The " + word + " screen is not part of this build yet."};
  };
}

}  // namespace

const std::map<std::string, Provider>& providers() {
  static const std::map<std::string, Provider> table = {
      {"ai", pending("ai")},
      {"apps", pending("apps")},
      {"dedupe", pending("dedupe")},
      {"docker", pending("docker")},
      {"git", pending("git")},
      {"ide", pending("ide")},
      {"large", pending("large")},
      {"projects", pending("projects")},
      {"simulators", pending("simulators")},
      {"system", pending("system")},
      {"toolchains", pending("toolchains")},
      {"worktrees", pending("worktrees")},
  };
  return table;
}

}  // namespace orvane::CLI
