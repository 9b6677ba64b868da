/*
 * Maps each command word of the CLI to the loader that builds its ProviderResult. Callers look up
 * a word such as `git` or `docker` here and then call the loader they find.
 */
#include "cli/CLI.h"
#include "platform/Paths.h"
#include "providers/developer/AIModels.h"
#include "providers/developer/Dedupe.h"
#include "providers/developer/DockerDeep.h"
#include "providers/developer/GitRepos.h"
#include "providers/developer/IDELeftovers.h"
#include "providers/developer/Projects.h"
#include "providers/developer/Simulators.h"
#include "providers/developer/Toolchains.h"
#include "providers/developer/Worktrees.h"
#include "providers/general/LargeFiles.h"
#include "providers/general/SystemData.h"
#include "providers/general/Uninstaller.h"

namespace orvane::CLI {

const std::map<std::string, Provider>& providers() {
  // The table is a function-local static, so it is built on the first call and returned by
  // reference after that. The lambdas wrap calls that aren't named directly, such as the AI scan,
  // which takes the home folder and the process environment.
  static const std::map<std::string, Provider> table = {
      {"ai", [] { return AIModels::scan(platform::homeDir(), AIModels::processEnvironment()); }},
      {"apps", [] { return Uninstaller::load(); }},
      {"dedupe", Dedupe::load},
      {"docker", DockerDeep::load},
      {"git", GitRepos::load},
      {"ide", IDELeftovers::load},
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
