/*
 * Gathers the owned folders of every developer screen: the IDE screen's, then the toolchain
 * versions, then the AI model folders for this home and the process environment; shared folders
 * come from the IDE screen alone.
 */
#include "providers/developer/OwnedFolders.h"

#include "providers/developer/AIModels.h"
#include "providers/developer/IDELeftovers.h"
#include "providers/developer/Toolchains.h"

namespace orvane::OwnedFolders {

std::vector<std::string> list(const std::string& home) {
  std::vector<std::string> owned = IDELeftovers::ownedFolders();
  for (auto& folder : Toolchains::versionFolders()) owned.push_back(std::move(folder));
  for (auto& folder : AIModels::modelFolders(home, AIModels::processEnvironment())) owned.push_back(std::move(folder));
  return owned;
}

std::vector<std::string> shared() { return IDELeftovers::sharedFolders(); }

}  // namespace orvane::OwnedFolders
