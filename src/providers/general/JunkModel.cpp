/*
 * Builds the Smart Clean category list and the note about folders reached through links.
 * makeCategories reads the home folder once and copies it into each category's finder lambda, so a
 * finder run later lists the same folders, and building the list touches no file. The xcode
 * category is removed where the facility names report no Xcode. linkedRootsNote puts the user
 * roots and the user folders into one list and lets ProviderKit::linkedRoots describe the links
 * among them, returning nothing when it has nothing to say.
 */
#include "providers/general/JunkModel.h"

#include "platform/HomeLayout.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Roots.h"
#include "providers/developer/ProviderKit.h"
#include "providers/general/JunkFinders.h"

namespace orvane::JunkModel {

namespace {

// Texts name the folder where the place lives on this system ("~/.cache" rather than
// "~/Library/Caches").
std::string shown(platform::HomePlace place, const std::string& home) {
  return platform::tildeForm(platform::shownFolder(place), home);
}

}  // namespace

std::vector<JunkCategory> makeCategories() {
  const std::string home = platform::homeDir();
  const std::string rebuilt = "Rebuilt automatically by the app that made it";
  const std::string downloaded = "Downloaded again by the package manager when needed";
  // Chooses the hint per path. A path madeByBuilds accepts gets the rebuild text and any other
  // gets the download text. The lambda holds its own copy of downloaded, so it stays valid after
  // this function returns.
  const auto developerHint = [downloaded](const std::string& path) {
    return JunkFinders::madeByBuilds(path) ? std::string("Rebuilt by the next build") : downloaded;
  };
  // Each finder captures home by value. Only the dev category passes a per-path hint; every other
  // category gives one hint for all its items, and Trash's hint is empty.
  std::vector<JunkCategory> categories{
      {"caches", "User Cache Files",
       "App caches in " + shown(platform::HomePlace::caches, home) + ". Apps rebuild them when needed.", "archivebox",
       true, [home] { return JunkFinders::userCaches(home); }, rebuilt},
      {"appcaches", "App & Browser Caches",
       "Cache folders of Chrome, VS Code, Slack, Discord and other Electron apps.", "globe", true,
       [home] { return FinderResult{JunkFinders::appCaches(home), std::nullopt}; }, rebuilt},
      {"logs", "Log Files", "Diagnostic logs in " + shown(platform::HomePlace::logs, home) + ".", "doc.text", true,
       [home] { return JunkFinders::logs(home); }, "Apps write new logs as they run"},
      {"xcode", "Xcode Junk", "DerivedData, old device support files and simulator caches.", "hammer", true,
       [home] { return JunkFinders::xcode(home); }, "Rebuilt by Xcode when it needs them"},
      {"dev", "Developer Caches", "npm, pnpm, Yarn, Bun, Gradle, Cargo, pip and other package caches.",
       "shippingbox", true, [home] { return JunkFinders::developer(home); }, downloaded, developerHint},
      {"trash", "Trash", "Everything currently in your Trash.", "trash", true,
       [home] { return JunkFinders::trash(home); }, ""},
      {"installers", "Installers in Downloads", "Disk images and packages you probably already installed.",
       "arrow.down.app", false, [home] { return JunkFinders::installers(home); },
       "Download it again from where you got it"},
  };
  // Where Xcode can't run, its category could never hold anything: it is not listed at all.
  if (!platform::facilityNames().xcode)
    std::erase_if(categories, [](const JunkCategory& category) { return category.id == "xcode"; });
  // Returned in the order written above, less xcode where it was erased.
  return categories;
}

std::optional<std::string> linkedRootsNote(const std::string& home) {
  // The user roots come first and the user folders are appended, so ProviderKit sees both kinds of
  // root in one list.
  std::vector<platform::TrustedRoot> roots = platform::userRoots();
  for (auto& folder : platform::userFolders()) roots.push_back(std::move(folder));
  return ProviderKit::linkedRoots(roots, home);
}

}  // namespace orvane::JunkModel
