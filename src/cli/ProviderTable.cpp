#include "cli/CLI.h"
#include "providers/developer/Dedupe.h"
#include "providers/general/LargeFiles.h"
#include "providers/general/SystemData.h"
#include "providers/general/Uninstaller.h"
#include "providers/developer/GitRepos.h"
#include "providers/developer/Projects.h"
#include "providers/developer/Simulators.h"
#include "providers/developer/Toolchains.h"
#include "providers/developer/Worktrees.h"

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
      {"git", GitRepos::load},
      {"ide", pending("ide")},
      {"large", [] { return LargeFiles::load(); }},
      {"projects", Projects::load},
      {"simulators", Simulators::load},
      {"system", [] { return SystemData::load(); }},
      {"toolchains", Toolchains::load},
      {"worktrees", Worktrees::load},
  };
  return table;
}

}  // namespace orvane::CLI
