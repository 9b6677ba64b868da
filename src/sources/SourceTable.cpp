/*
 * Builds the program's one table of screens, with a row per pane in sidebar order, and answers
 * lookups over it: a pane's row, the cleanup lists, demonstration samples and the Scan All order.
 * The table is built once, on the first call to all(), and every other lookup reads that same
 * static vector, so the Source references and pointers it hands out stay valid for the life of the
 * process. A row is a cleanup list only if it has a loader, and joins Scan All only if it has a
 * step, so the two sets differ: the Trash is measured but not listed.
 */
#include "sources/SourceTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "demo/DemoData.h"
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

namespace orvane {

// The choice rests on the section alone, not on junk or loader: Worktrees, a developer row, files
// under "Developer", while Smart Clean files under its own title "Smart Clean".
std::string Source::historyCategory() const { return section == Section::developer ? "Developer" : title; }

namespace Sources {

namespace {

using Bar = Source::Bar;
using Section = Source::Section;
namespace Samples = DemoData::Samples;

// The blurbs name the system's facilities as this system calls them.
const platform::FacilityNames& names() { return platform::facilityNames(); }

// A screen's samples, with the note its real screen shows on this system where what it looks for
// has no place (Xcode's simulators).
Provider sampled(std::vector<GroupPtr> (*build)(), std::optional<std::string> note = std::nullopt) {
  // The lambda copies the builder pointer and the note, so each call builds fresh sample groups
  // and returns the same note with them.
  return [build, note] { return ProviderResult{build(), note}; };
}

// A screen of what can't exist here at all: no samples, only the real screen's note.
Provider noted(std::string note) {
  // The result carries no groups, only the note; the Uninstaller and System Data rows use this in
  // place of samples.
  return [note] { return ProviderResult{{}, note}; };
}

// Called only from all()'s static initializer, so names() and the blurbs that depend on it are
// read once, at the table's first use; this includes the simulators' blurb, which branches on
// names().xcode. Row order is the sidebar's and allPanes' order, and it differs from the enum's:
// Git Repos sits after Docker here but after Worktrees in Pane. The scan steps run 1 to 14, one
// per measured row, and overview, lens and history have none.
std::vector<Source> rows() {
  return {
      {.pane = Pane::overview, .raw = "overview", .title = "Overview", .symbol = "gauge.with.dots.needle.33percent",
       .section = Section::top},
      {.pane = Pane::clean, .raw = "clean", .title = "Smart Clean", .symbol = "wind", .section = Section::cleanup,
       .scanStep = 1, .junk = true, .loader = [] { return SmartClean::load(); }, .samples = sampled(Samples::clean),
       // The command line reaches it through `junk` and `clean --safe`.
       .blurb = capitalized(names().cleanupKinds) + ", and your Trash. Apps rebuild everything here on their own.",
       .action = "Clean"},
      {.pane = Pane::lens, .raw = "lens", .title = "Darur Adur", .symbol = "chart.pie", .section = Section::cleanup},
      {.pane = Pane::trash, .raw = "trash", .title = "Trash", .symbol = "trash", .section = Section::cleanup,
       .scanStep = 2, .junk = true},
      {.pane = Pane::large, .raw = "large", .title = "Large & Old Files", .symbol = "doc.badge.clock",
       .section = Section::cleanup, .scanStep = 10, .loader = [] { return LargeFiles::load(); },
       .samples = sampled(Samples::large), .command = "large",
       .blurb = "Big files, downloads you haven't touched in months, old screenshots and recordings, and app "
                "builds. Everything goes to the Trash, so you can change your mind.",
       .action = "Move to Trash"},
      {.pane = Pane::apps, .raw = "apps", .title = "Uninstaller", .symbol = "xmark.app", .section = Section::cleanup,
       .scanStep = 9, .loader = [] { return Uninstaller::load(); }, .samples = noted(Uninstaller::noAppBundles),
       .command = "apps",
       .blurb = "Remove app bundles together with the settings, caches and data they leave in your home folder, "
                "and clean up after apps you already deleted.",
       .action = "Uninstall Selected"},
      {.pane = Pane::system, .raw = "system", .title = "System Data", .symbol = "internaldrive",
       .section = Section::cleanup, .scanStep = 3, .junk = true, .loader = [] { return SystemData::load(); },
       .samples = noted(SystemData::nothingFound), .command = "system",
       .blurb = "The large files macOS keeps for itself: Time Machine local snapshots, device backups, old "
                "installers, firmware and swap. " + names().os + " keeps none of these, so they show only on a "
                "disk or home folder shared with macOS.",
       .action = "Remove Selected"},
      {.pane = Pane::projects, .raw = "projects", .title = "Projects", .symbol = "folder.badge.gearshape",
       .section = Section::developer, .scanStep = 12, .junk = true, .loader = Projects::load,
       .samples = sampled(Samples::projects), .command = "projects",
       .blurb = "Finds node_modules, build folders, Pods, virtualenvs and other rebuildable leftovers in your code "
                "projects, so you can clear out the ones you're not working on.",
       .action = "Delete Leftovers", .bar = Bar::rootsAdvisor},
      {.pane = Pane::worktrees, .raw = "worktrees", .title = "Worktrees", .symbol = "arrow.triangle.branch",
       .section = Section::developer, .scanStep = 13, .junk = true, .loader = Worktrees::load,
       .samples = sampled(Samples::worktrees), .command = "worktrees",
       .blurb = "Lists the git worktrees in your repositories (including ones made by AI coding agents), flags "
                "uncommitted or unpushed work, and removes them with git so the repo stays consistent.",
       .action = "Remove Worktrees", .bar = Bar::rootsNoFilter},
      {.pane = Pane::simulators, .raw = "simulators", .title = "Simulators", .symbol = "iphone",
       .section = Section::developer, .scanStep = 4, .junk = true, .loader = Simulators::load,
       // Android's only: Xcode's simulators can't exist here.
       .samples = sampled(Samples::simulators, Simulators::noXcode(true)), .command = "simulators",
       .blurb = names().xcode ? "iOS simulators and runtimes, Android emulators and system images. Simulators are "
                                "removed through Xcode's own tools so nothing is left broken."
                              : "Android emulators and system images. iOS simulators need Xcode, which runs only on "
                                "macOS.",
       .action = "Remove Selected"},
      {.pane = Pane::toolchains, .raw = "toolchains", .title = "Toolchains", .symbol = "wrench.and.screwdriver",
       .section = Section::developer, .scanStep = 5, .junk = true, .loader = Toolchains::load,
       .samples = sampled(Samples::toolchains), .command = "toolchains",
       .blurb = "Old Node, Python, Ruby, Rust, Flutter, Java and Go versions, Android NDKs, Xcode archives and "
                "Homebrew leftovers.",
       .action = "Remove Selected"},
      {.pane = Pane::ide, .raw = "ide", .title = "IDE Leftovers", .symbol = "chevron.left.forwardslash.chevron.right",
       .section = Section::developer, .scanStep = 6, .junk = true, .loader = IDELeftovers::load,
       .samples = sampled(Samples::ide), .command = "ide",
       .blurb = "Old JetBrains and Android Studio versions, outdated VS Code and Cursor extensions, editor data for "
                "deleted projects, and old Gradle versions.",
       .action = "Remove Selected"},
      {.pane = Pane::docker, .raw = "docker", .title = "Docker", .symbol = "shippingbox",
       .section = Section::developer, .scanStep = 7, .junk = true, .loader = DockerDeep::load,
       .samples = sampled(Samples::docker), .command = "docker",
       .blurb = "Images, volumes and build cache, with what's in use, plus the VM disk that never shrinks on its "
                "own. Works with the Docker service, Docker Desktop and Colima.",
       .action = "Remove Selected"},
      {.pane = Pane::git, .raw = "git", .title = "Git Repos", .symbol = "externaldrive.badge.timemachine",
       .section = Section::developer, .scanStep = 11, .junk = true, .loader = GitRepos::load,
       .samples = sampled(Samples::git), .command = "git",
       .blurb = "Repositories with lots of loose objects, garbage or Git LFS cache. Compacted with git's own gc, so "
                "nothing you need is lost.",
       .action = "Compact Selected", .bar = Bar::rootsNoFilter},
      // The home folder and the environment are read when the scan starts, not when the table is built.
      {.pane = Pane::ai, .raw = "ai", .title = "AI Models", .symbol = "brain", .section = Section::developer,
       .scanStep = 8, .junk = true,
       .loader = [] { return AIModels::scan(platform::homeDir(), AIModels::processEnvironment()); },
       .samples = sampled(Samples::ai), .command = "ai",
       .blurb = "Local models from Hugging Face, Ollama, LM Studio, PyTorch, Whisper and GPT4All, with when each was "
                "last used.",
       .action = "Delete Models"},
      {.pane = Pane::dedupe, .raw = "dedupe", .title = "Clone Dedupe", .symbol = "square.on.square",
       .section = Section::developer, .scanStep = 14, .loader = Dedupe::load, .samples = sampled(Samples::dedupe),
       .command = "dedupe",
       .blurb = "Finds identical files across your projects, worktrees and node_modules and turns the copies into " +
                names().cloneKind +
                " clones. Every file stays where it is and nothing is deleted; the copies just stop taking extra "
                "space.",
       .action = "Clone Duplicates", .bar = Bar::rootsNoFilter},
      {.pane = Pane::history, .raw = "history", .title = "History", .symbol = "clock.arrow.circlepath",
       .section = Section::bottom},
  };
}

}  // namespace

// C++ initializes a function-local static exactly once, even when the first calls come from
// several threads at once; if rows() throws, the static stays uninitialized and the next call
// tries again.
const std::vector<Source>& all() {
  static const std::vector<Source> table = rows();
  return table;
}

// A linear search, at most one comparison per row. Reaching the end means the pane has no row: the
// message names it by its enumerator's integer value, so Pane::trash would print 3, and abort then
// ends the process without unwinding.
const Source& of(Pane pane) {
  for (const Source& source : all())
    if (source.pane == pane) return source;
  std::fprintf(stderr, "orvane: pane %d has no row in the table of sources\n", static_cast<int>(pane));
  std::abort();
}

// Builds a fresh vector on each call, holding pointers into the static table, which never moves.
// Only rows with a loader qualify, so overview, lens, trash and history are left out and 13 lists
// remain.
std::vector<const Source*> lists() {
  std::vector<const Source*> found;
  for (const Source& source : all())
    if (source.listed()) found.push_back(&source);
  return found;
}

// of() aborts on a pane with no row. A row with no samples provider (overview, lens, trash,
// history) gives a default ProviderResult, while Uninstaller and System Data return their note
// with no groups.
ProviderResult samples(Pane pane) {
  const Source& source = of(pane);
  return source.samples ? source.samples() : ProviderResult{};
}

// Computed once, on the first call. Rows without a step are dropped and the rest are ordered by
// step, with stable_sort keeping table order for equal steps. With the current steps the order is
// clean (1), trash (2), system (3), simulators, toolchains, ide, docker, ai, apps (9), large (10),
// git, projects, worktrees, dedupe (14). So the Trash, fourth in the sidebar, is measured second.
const std::vector<Pane>& scanOrder() {
  static const std::vector<Pane> order = [] {
    std::vector<const Source*> measured;
    for (const Source& source : all())
      if (source.scanStep) measured.push_back(&source);
    // Dereferencing scanStep is sound here because only rows that have a step were collected
    // above.
    std::stable_sort(measured.begin(), measured.end(),
                     [](const Source* a, const Source* b) { return *a->scanStep < *b->scanStep; });
    std::vector<Pane> panes;
    for (const Source* source : measured) panes.push_back(source->pane);
    return panes;
  }();
  return order;
}

}  // namespace Sources

}  // namespace orvane
