/*
 * Builds the sample groups of items that each scanner pane shows in the demo, from fixed names,
 * paths and decimal byte sizes. The clean, large, apps and system panes are filled by the local
 * builders here. groups maps a Pane to its builder and hands the other scanner panes to Samples.
 * Panes that list no item groups get an empty vector.
 */
#include "demo/Demo.h"
#include "demo/Samples.h"

namespace orvane::Demo {

namespace {

using namespace Samples;

// Sizes are decimal bytes, so 1'840'000'000 is 1.84 GB. Every item in the cache and log groups is
// given chosen. The two installers in Downloads are given no options, so they keep whatever item
// sets by default.
std::vector<GroupPtr> clean() {
  return {
      group("User Cache Files", "App caches in ~/Library/Caches. Apps rebuild them when needed.", "archivebox",
            {item("com.google.Chrome", "~/Library/Caches/com.google.Chrome", 1'840'000'000, chosen),
             item("Homebrew", "~/Library/Caches/Homebrew", 1'210'000'000, chosen),
             item("com.spotify.client", "~/Library/Caches/com.spotify.client", 920'000'000, chosen),
             item("Yarn", "~/Library/Caches/Yarn", 640'000'000, chosen),
             item("com.figma.Desktop", "~/Library/Caches/com.figma.Desktop", 310'000'000, chosen)}),
      group("App & Browser Caches", "Cache folders of Chrome, VS Code, Slack, Discord and other Electron apps.", "globe",
            {item("Code Cache", "~/Library/Application Support/Code/Code Cache", 480'000'000, chosen),
             item("Cache", "~/Library/Application Support/Slack/Cache", 350'000'000, chosen),
             item("GPUCache", "~/Library/Application Support/discord/GPUCache", 120'000'000, chosen)}),
      group("Log Files", "Diagnostic logs in ~/Library/Logs.", "doc.text",
            {item("CoreSimulator", "~/Library/Logs/CoreSimulator", 260'000'000, chosen),
             item("JetBrains", "~/Library/Logs/JetBrains", 90'000'000, chosen)}),
      group("Installers in Downloads", "Disk images and packages you probably already installed.", "arrow.down.app",
            {item("Docker.dmg", "~/Downloads/Docker.dmg", 610'000'000),
             item("Figma-125.4.dmg", "~/Downloads/Figma-125.4.dmg", 290'000'000)}),
  };
}

// The detail strings already hold the folder and last-use text ready to show; nothing is dated or
// computed here. The mobile build group has an empty description.
std::vector<GroupPtr> large() {
  return {
      group("Large files (500 MB+)", "Big files in your home folder.", "doc.badge.clock",
            {item("ubuntu-24.04-live-server-arm64.iso", "~/Downloads · last opened 7 months ago", 2'700'000'000),
             item("Product demo 4K.mov", "~/Movies · last opened 2 months ago", 1'800'000'000),
             item("Screen Recording 2026-08-02.mov", "~/Desktop · last opened 2 months ago", 940'000'000)}),
      group("Old downloads (not touched in 90+ days)", "Top-level items in Downloads.", "arrow.down.circle",
            {item("design-assets-2025.zip", "File · last touched 6 months ago", 480'000'000),
             item("conference-talk.key", "File · last touched 4 months ago", 120'000'000)}),
      group("Mobile app builds", "", "iphone.and.arrow.forward",
            {item("orbit-release.aab", "~/Developer/orbit-mobile/dist", 64'000'000)}),
  };
}

std::vector<GroupPtr> apps() {
  // Shared by the two apps whose detail says they were last opened 8 or more months ago, so both
  // carry the same warning badge.
  const ItemOptions dormant{.badges = {warn("not opened in 6+ months")}};
  return {
      group("Applications", "Moves the app and its support files to the Trash.", "square.grid.2x2",
            {item("Xcode", "v26.1 · 5 leftover locations", 12'600'000'000, {.badges = {info("App Store")}}),
             item("Android Studio", "v2025.2 · last opened 2 weeks ago · 3 leftover locations", 3'500'000'000),
             item("Docker", "v4.48 · last opened 1 week ago · 1 leftover location", 2'100'000'000),
             item("Unity Hub", "v3.11 · last opened 9 months ago · 4 leftover locations", 1'400'000'000, dormant),
             item("Figma", "v125.4 · last opened yesterday · 2 leftover locations", 610'000'000),
             item("Slack", "v4.46 · last opened 2 hours ago · 4 leftover locations", 560'000'000),
             item("Zoom", "v6.4 · last opened 8 months ago · 3 leftover locations", 420'000'000, dormant)}),
  };
}

// The snapshot row has size 0: its space appears only as the purgeable amount in the group's
// description. The backup row carries a warning instead of starting chosen. Of the three rows,
// only the installer is given chosen.
std::vector<GroupPtr> system() {
  return {
      group("Time Machine Snapshots",
            "About 2.4 GB is purgeable: macOS frees it on its own when an app needs space.", "clock.arrow.circlepath",
            {item("com.apple.TimeMachine.2026-10-20-091512", "Removed by macOS when space runs low", 0)}),
      group("iPhone & iPad Backups", "", "iphone",
            {item("Quill's iPhone", "iPhone 16 Pro · backed up 5 months ago", 38'400'000'000,
                  {.warning = "This is the only copy of this device's backup unless it's also in iCloud"})}),
      group("macOS Installers", "", "arrow.down.app",
            {item("Install macOS Sequoia", "/Applications", 15'200'000'000, chosen)}),
  };
}

}  // namespace

// Every Pane enumerator has a case, so a compiler that checks enum switches will flag a new pane
// left out here. Scanner panes map to a builder, while overview, lens, trash and history fall
// through to an empty vector.
std::vector<GroupPtr> groups(Pane pane) {
  switch (pane) {
    case Pane::clean: return clean();
    case Pane::large: return large();
    case Pane::apps: return apps();
    case Pane::system: return system();
    case Pane::projects: return Samples::projects();
    case Pane::worktrees: return Samples::worktrees();
    case Pane::git: return Samples::git();
    case Pane::simulators: return Samples::simulators();
    case Pane::toolchains: return Samples::toolchains();
    case Pane::ide: return Samples::ide();
    case Pane::docker: return Samples::docker();
    case Pane::ai: return Samples::ai();
    case Pane::dedupe: return Samples::dedupe();
    case Pane::overview:
    case Pane::lens:
    case Pane::trash:
    case Pane::history: return {};
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer. It also
  // gives the function a return on every path.
  return {};
}

}  // namespace orvane::Demo
