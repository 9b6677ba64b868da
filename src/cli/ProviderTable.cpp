#include "cli/CLI.h"
#include "providers/developer/Dedupe.h"
#include "providers/general/LargeFiles.h"
#include "providers/general/SystemData.h"
#include "providers/general/Uninstaller.h"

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
      {"apps", [] { return Uninstaller::load(); }},
      {"dedupe", Dedupe::load},
      {"docker", pending("docker")},
      {"git", pending("git")},
      {"ide", pending("ide")},
      {"large", [] { return LargeFiles::load(); }},
      {"projects", pending("projects")},
      {"simulators", pending("simulators")},
      {"system", [] { return SystemData::load(); }},
      {"toolchains", pending("toolchains")},
      {"worktrees", pending("worktrees")},
  };
  return table;
}

}  // namespace orvane::CLI
