#include "providers/general/JunkModel.h"

#include "platform/Paths.h"
#include "providers/general/JunkFinders.h"

namespace orvane::JunkModel {

namespace {

std::function<FinderResult()> entriesOf(const std::string& folder, const std::string& home) {
  return [folder, home] { return FinderResult{JunkFinders::kids(folder, home), std::nullopt}; };
}

}  // namespace

std::vector<JunkCategory> makeCategories() {
  const std::string home = platform::homeDir();
  return {
      {"caches", "User Cache Files", "App caches in ~/Library/Caches. Apps rebuild them when needed.", "archivebox",
       true, entriesOf("~/Library/Caches", home)},
      {"appcaches", "App & Browser Caches",
       "Cache folders of Chrome, VS Code, Slack, Discord and other Electron apps.", "globe", true,
       [home] { return FinderResult{JunkFinders::appCaches(home), std::nullopt}; }},
      {"logs", "Log Files", "Diagnostic logs in ~/Library/Logs.", "doc.text", true, entriesOf("~/Library/Logs", home)},
      {"xcode", "Xcode Junk", "DerivedData, old device support files and simulator caches.", "hammer", true,
       [home] { return JunkFinders::xcode(home); }},
      {"dev", "Developer Caches", "npm, pnpm, Yarn, Bun, Gradle, Cargo, pip and other package caches.",
       "shippingbox", true, [home] { return JunkFinders::developer(home); }},
      {"trash", "Trash", "Everything currently in your Trash.", "trash", true,
       [home] { return JunkFinders::trash(home); }},
      {"installers", "Installers in Downloads", "Disk images and packages you probably already installed.",
       "arrow.down.app", false, [home] { return JunkFinders::installers(home); }},
  };
}

}  // namespace orvane::JunkModel
