#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Model.h"
#include "core/Road.h"

namespace orvane::Uninstaller {

struct App {
  std::string path;
  std::string name;
  std::optional<std::string> bundleID;
  std::optional<std::string> version;
  std::vector<std::string> names;
};

struct Orphan {
  std::string bid;
  std::vector<std::string> paths;
};

std::vector<std::string> appFolders();
const std::set<std::string>& genericNames();

std::vector<App> findApps();
// An app's support files, looked for where each macOS Library folder lives on this system.
std::vector<std::string> leftovers(const std::optional<std::string>& bid, const std::vector<std::string>& names,
                                   const std::set<std::string>& installed, const std::set<std::string>& sharedNames);
bool ownedByOther(const std::string& stem, const std::string& bid, const std::set<std::string>& installed);

// Support files named after an app that is gone, from the same Library places.
std::vector<Orphan> orphans(const std::set<std::string>& installed);
bool looksLikeBundleID(const std::string& name);
bool isInstalled(const std::string& bid, const std::set<std::string>& installed);

// Whether the system knows an application by this identifier wherever it lies. Linux keeps no
// such registry, so only the applications found in the folders count.
bool registered(const std::string& bid);

// The non-empty pieces of an identifier between its dots.
std::vector<std::string> components(const std::string& text);

ProviderResult load();
// The note when no app bundle was found. The folders looked in are macOS's, which a Linux system
// has only from a disk or home folder shared with macOS: the note says what the screen uninstalls
// and how the Linux ways of installing a program are undone.
inline constexpr const char* noAppBundles =
    "Orvane uninstalls macOS apps (.app bundles) only, and found none. Remove programs you installed with your "
    "package manager, Flatpak or Snap with that tool.";
// Asks a running copy of the app to quit, then moves the app and its leftovers to the Trash; what
// it frees is what moved. A leftover that stays fails the item after the rest went (partial).
// Each moves only while its path holds what was listed.
Road::Outcome uninstall(const std::string& name, const Road::Listed& app, const std::optional<std::string>& bundleID,
                        const std::vector<Road::Listed>& leftovers);

}  // namespace orvane::Uninstaller
