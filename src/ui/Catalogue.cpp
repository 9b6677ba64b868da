/*
 * Holds the catalogue of cleanup screens as two tables of OrvScreen rows, each built once on its
 * first call and kept for the whole run. all() joins them, cleanup first, and row() looks a pane
 * up in the joined table. The blurbs take the system's facility names when a table is built, so
 * later changes to those names don't reach them. Each row stores its provider as a callable only;
 * nothing here runs a scan.
 */
#include "ui/Catalogue.h"

#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Text.h"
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
#include "providers/general/SmartClean.h"
#include "providers/general/SystemData.h"
#include "providers/general/Uninstaller.h"

namespace orvane::Catalogue {

using Bar = OrvScreen::Bar;

namespace {
// The blurbs name the system's facilities as this system calls them.
const platform::FacilityNames& names() { return platform::facilityNames(); }
}  // namespace

const std::vector<OrvScreen>& cleanup() {
  // Fields follow OrvScreen's order: pane, title, icon, blurb, action, bar, junk, provider; here
  // Smart Clean and System Data count as junk, Large & Old Files and Uninstaller don't.
  static const std::vector<OrvScreen> rows = {
      {Pane::clean, "Smart Clean", "wind",
       capitalized(names().cleanupKinds) + ", and your Trash. Apps rebuild everything here on their own.",
       "Clean", Bar::none, true, [] { return SmartClean::load(); }},
      {Pane::large, "Large & Old Files", "doc.badge.clock",
       "Big files, downloads you haven't touched in months, old screenshots and recordings, and app builds. "
       "Everything goes to the Trash, so you can change your mind.",
       "Move to Trash", Bar::none, false, [] { return LargeFiles::load(); }},
      {Pane::apps, "Uninstaller", "xmark.app",
       "Remove app bundles together with the settings, caches and data they leave in your home folder, and clean up "
       "after apps you already deleted.",
       "Uninstall Selected", Bar::none, false, [] { return Uninstaller::load(); }},
      {Pane::system, "System Data", "internaldrive",
       "The large files macOS keeps for itself: Time Machine local snapshots, device backups, old installers, "
       "firmware and swap. " + names().os + " keeps none of these, so they show only on a disk or home folder "
       "shared with macOS.",
       "Remove Selected", Bar::none, true, [] { return SystemData::load(); }},
  };
  // The reference stays valid for the program's life because the table is a function-local static.
  return rows;
}

const std::vector<OrvScreen>& developer() {
  // Projects gets the roots bar with the advisor, Worktrees, Git Repos and Clone Dedupe the roots
  // bar without the filter, the rest none; no row here uses Bar::roots.
  static const std::vector<OrvScreen> rows = {
      {Pane::projects, "Projects", "folder.badge.gearshape",
       "Finds node_modules, build folders, Pods, virtualenvs and other rebuildable leftovers in your code projects, "
       "so you can clear out the ones you're not working on.",
       "Delete Leftovers", Bar::rootsAdvisor, true, Projects::load},
      {Pane::worktrees, "Worktrees", "arrow.triangle.branch",
       "Lists the git worktrees in your repositories (including ones made by AI coding agents), flags uncommitted "
       "or unpushed work, and removes them with git so the repo stays consistent.",
       "Remove Worktrees", Bar::rootsNoFilter, true, Worktrees::load},
      {Pane::simulators, "Simulators", "iphone",
       "iOS simulators and runtimes, Android emulators and system images. Removed through Xcode's own tools so "
       "nothing is left broken.",
       "Remove Selected", Bar::none, true, Simulators::load},
      {Pane::toolchains, "Toolchains", "wrench.and.screwdriver",
       "Old Node, Python, Ruby, Rust, Flutter, Java and Go versions, Android NDKs, Xcode archives and Homebrew "
       "leftovers.",
       "Remove Selected", Bar::none, true, Toolchains::load},
      {Pane::ide, "IDE Leftovers", "chevron.left.forwardslash.chevron.right",
       "Old JetBrains and Android Studio versions, outdated VS Code and Cursor extensions, editor data for deleted "
       "projects, and old Gradle versions.",
       "Remove Selected", Bar::none, true, IDELeftovers::load},
      {Pane::docker, "Docker", "shippingbox",
       "Images, volumes and build cache, with what's in use, plus the VM disk that never shrinks on its own. Works "
       "with the Docker service, Docker Desktop and Colima.",
       "Remove Selected", Bar::none, true, DockerDeep::load},
      {Pane::git, "Git Repos", "externaldrive.badge.timemachine",
       "Repositories with lots of loose objects, garbage or Git LFS cache. Compacted with git's own gc, so nothing "
       "you need is lost.",
       "Compact Selected", Bar::rootsNoFilter, true, GitRepos::load},
      // The home folder and the environment are read when the scan starts, not when the table is built.
      {Pane::ai, "AI Models", "brain",
       "Local models from Hugging Face, Ollama, LM Studio, PyTorch, Whisper and GPT4All, with when each was last "
       "used.",
       "Delete Models", Bar::none, true,
       [] { return AIModels::scan(platform::homeDir(), AIModels::processEnvironment()); }},
      {Pane::dedupe, "Clone Dedupe", "square.on.square",
       "Finds identical files across your projects, worktrees and node_modules and turns the copies into " +
           names().cloneKind + " clones. Every file stays where it is and nothing is deleted; the copies just stop taking extra space.",
       "Clone Duplicates", Bar::rootsNoFilter, false, Dedupe::load},
  };
  // Nine developer rows, after the four cleanup rows in all().
  return rows;
}

const std::vector<OrvScreen>& all() {
  // An immediately run lambda builds the joined copy once, giving 4 + 9 = 13 rows in catalogue
  // order.
  static const std::vector<OrvScreen> rows = [] {
    std::vector<OrvScreen> joined = cleanup();
    // Both developer() calls return the same static vector, so the begin and end iterators belong
    // to one range.
    joined.insert(joined.end(), developer().begin(), developer().end());
    return joined;
  }();
  return rows;
}

const OrvScreen* row(Pane pane) {
  // A linear search over the 13 rows; each pane appears once, and the returned pointer stays valid
  // as the joined table never changes.
  for (const OrvScreen& screen : all())
    if (screen.pane == pane) return &screen;
  // Panes outside the catalogue, such as overview, lens, trash and history, come back as null.
  return nullptr;
}

}  // namespace orvane::Catalogue
