/*
 * Builds the sample groups for the developer panes: project build folders, git worktrees,
 * repository bloat, emulators, toolchains, IDE leftovers, containers, local models and duplicate
 * files. Each public builder returns a new vector of groups from fixed names and decimal byte
 * sizes, using the item and group helpers of Samples. Worktree rows pass through a small record
 * and worktree, which turns an age into a last-commit time and an unsafe note into badges and a
 * warning. Option sets with selected set to true mark the rows that start selected.
 */
#include <chrono>

#include "core/CleanupList.h"
#include "demo/Samples.h"
#include "platform/Format.h"

namespace orvane::DemoData::Samples {

namespace {

// Shared detail lines, so every project folder of one kind reads the same.
const std::string dependencies = "Dependencies · reinstall with npm/yarn/pnpm/bun install";
const std::string buildOutput = "Build output · rebuilt on next build";
const std::string frameworkCache = "Framework build cache · rebuilt on next dev/build";

// One row of a worktree table. Rows that carry an unsafe note are the ones given selected as
// false.
struct Worktree {
  std::string name;
  long ageSeconds = 0;
  ByteCount size = 0;
  bool selected = false;
  std::string branch;
  std::optional<std::string> unsafe;  // the count and what it counts, as in "3 uncommitted"
};

// The last-commit time is now minus the row's age, read on each call, so 86,400 gives a commit one
// day old. A row with an unsafe note gets a warning badge and a warning line; one without it gets
// the safe badge and no warning. The item is built with an empty detail, which setDatedDetail then
// replaces with the commit time and the worktree's path in code style.
OrvItem worktree(const Worktree& row) {
  const TimePoint commit = Clock::now() - std::chrono::seconds(row.ageSeconds);
  ItemOptions options{.badges = {info(row.branch), row.unsafe ? warn(*row.unsafe) : ok("safe to remove")},
                      .selected = row.selected};
  if (row.unsafe) options.warning = row.name + ": uncommitted or unpushed work";
  OrvItem made = item(row.name, "", row.size, std::move(options));
  made.setDatedDetail({"Last commit ", commit, " · " + inCode("acme-web/.worktrees/" + row.name)});
  return made;
}

// Keeps the rows' order; each row is turned into an item by worktree.
std::vector<OrvItem> worktreeItems(const std::vector<Worktree>& rows) {
  std::vector<OrvItem> items;
  for (const auto& row : rows) items.push_back(worktree(row));
  return items;
}

// Shared by every system image row.
const std::string imageDetail = "Emulators built on this image stop working until it's reinstalled";

}  // namespace

// Each project takes a name, a number and a list of path, detail and size entries. The ledger-rs
// entry spells out its own detail instead of using buildOutput.
std::vector<GroupPtr> projects() {
  return {
      project("orbit-mobile", 64,
              {{"android/app/.cxx", "Android native build cache", 2'900'000'000},
               {"node_modules", dependencies, 2'400'000'000},
               {"android/app/build", buildOutput, 1'700'000'000},
               {"android/.gradle", "Gradle project cache", 1'100'000'000}}),
      project("ledger-rs", 41, {{"target", "Rust/Maven build output · rebuilt on next build", 6'800'000'000}}),
      project("acme-web", 1,
              {{"node_modules", dependencies, 1'900'000'000},
               {"apps/site/.next", frameworkCache, 640'000'000},
               {".turbo", frameworkCache, 210'000'000}}),
      project("ml-experiments", 95,
              {{".venv", "Python virtualenv · recreate with uv sync / pip install", 3'100'000'000},
               {".mypy_cache", "Python tool cache", 140'000'000}}),
      project("atlas-api", 3,
              {{"node_modules", dependencies, 780'000'000}, {"coverage", "Test coverage report", 60'000'000}}),
      project("pixel-app", 12,
              {{"build", buildOutput, 1'400'000'000},
               {".dart_tool", "Dart tool cache · restore with flutter pub get", 520'000'000}}),
      project("design-system", 38,
              {{"node_modules", dependencies, 1'150'000'000}, {"storybook-static", buildOutput, 90'000'000}}),
      project("marketing-site", 120,
              {{"node_modules", dependencies, 690'000'000}, {".astro", frameworkCache, 45'000'000}}),
  };
}

// Ages run from 86,400 seconds (one day) to 4,147,200 (48 days). The two rows with uncommitted or
// unpushed work are the only ones not selected. Each group's description states its row count as
// text, so adding a row here means changing that count too.
std::vector<GroupPtr> worktrees() {
  const std::string icon = "arrow.triangle.branch";
  return {
      group("acme-web", inCode("acme-web") + " · 6 worktrees", icon,
            worktreeItems({
                {"agent-3f9c21", 777'600, 1'420'000'000, true, "agent/checkout-redesign"},
                {"fix-auth-redirect", 345'600, 980'000'000, true, "fix/auth-redirect"},
                {"agent-7b0e44", 172'800, 870'000'000, false, "agent/pricing-copy", std::to_string(3) + " uncommitted"},
                {"feat-dark-mode", 1'814'400, 760'000'000, true, "feat/dark-mode"},
                {"agent-c1d8e2", 86'400, 540'000'000, false, "agent/perf-audit", std::to_string(2) + " unpushed"},
                {"release-2-4", 3'024'000, 330'000'000, true, "release/2.4"},
            })),
      group("orbit-mobile", inCode("orbit-mobile") + " · 2 worktrees", icon,
            worktreeItems({
                {"hotfix-crash", 4'147'200, 1'100'000'000, true, "hotfix/crash-on-launch"},
                {"agent-91aa07", 518'400, 640'000'000, true, "agent/onboarding-copy"},
            })),
  };
}

// Size and freeable differ: acme-web takes 2.6 GB, but only 1.3 GB of it is freeable. It is also
// the only repository that starts selected.
std::vector<GroupPtr> git() {
  return {
      group("Bloated repositories", "", "externaldrive.badge.timemachine",
            {item("acme-web", "1.4 GB of loose objects · estimated", 2'600'000'000,
                  {.freeable = 1'300'000'000, .selected = true}),
             item("orbit-mobile", "Git LFS cache 900 MB · estimated", 1'800'000'000, {.freeable = 700'000'000})}),
  };
}

// Android's only: Xcode's simulators can't exist here, and the screen's note says so.
std::vector<GroupPtr> simulators() {
  return {
      group("Android Emulators", "", "candybarphone",
            {item("Pixel 9 API 35", "~/.android/avd/Pixel_9_API_35.avd", 3'200'000'000),
             item("Pixel Tablet API 34", "~/.android/avd/Pixel_Tablet_API_34.avd", 1'900'000'000)}),
      // Built oldest first: the group's own order puts the largest first.
      group("Android System Images", "", "externaldrive",
            {item("android-30 · google_apis · x86_64", imageDetail, 2'100'000'000),
             item("android-34 · google_apis · x86_64", imageDetail, 3'900'000'000),
             item("android-35 · google_apis_playstore · x86_64", imageDetail, 4'600'000'000)}),
  };
}

// ndk puts its path under the Android SDK folder through shown, while rust builds a tilde path
// directly. The default version of each tool carries an ok badge, and no row in these groups
// starts selected.
std::vector<GroupPtr> toolchains() {
  auto ndk = [](const std::string& version, ByteCount size) {
    return item(version, shown(platform::HomePlace::androidSdk, "ndk/" + version), size, {.badges = {info("NDK")}});
  };
  auto rust = [](const std::string& name) { return "~/.rustup/toolchains/" + name; };
  return {
      group("Node.js Versions", "Old versions pile up with every upgrade.", "hexagon",
            {item("v22.11.0", "~/.nvm/versions/node/v22.11.0", 190'000'000, {.badges = {info("nvm"), ok("default")}}),
             item("v20.17.0", "~/.nvm/versions/node/v20.17.0", 182'000'000, {.badges = {info("nvm")}}),
             item("v18.20.4", "~/.nvm/versions/node/v18.20.4", 176'000'000, {.badges = {info("nvm")}}),
             item("v16.20.2", "~/.nvm/versions/node/v16.20.2", 168'000'000, {.badges = {info("nvm")}})}),
      group("Python Versions", "", "chevron.left.forwardslash.chevron.right",
            {item("3.13.1", "~/.pyenv/versions/3.13.1", 320'000'000, {.badges = {info("pyenv"), ok("default")}}),
             item("3.11.9", "~/.pyenv/versions/3.11.9", 290'000'000, {.badges = {info("pyenv")}}),
             item("3.9.19", "~/.pyenv/versions/3.9.19", 260'000'000, {.badges = {info("pyenv")}})}),
      group("Rust Toolchains", "", "gearshape.2",
            {item("stable-x86_64-unknown-linux-gnu", rust("stable-x86_64-unknown-linux-gnu"), 1'200'000'000,
                  {.badges = {info("rustup"), ok("default")}}),
             item("1.79.0-x86_64-unknown-linux-gnu", rust("1.79.0-x86_64-unknown-linux-gnu"), 640'000'000,
                  {.badges = {info("rustup")}})}),
      group("Android NDKs", "Each project may pin its own NDK version.", "cpu",
            {ndk("27.1.12297006", 2'600'000'000), ndk("25.2.9519653", 2'300'000'000)}),
  };
}

std::vector<GroupPtr> ide() {
  // Older versions start selected with an older-version badge. The current IntelliJ row is not
  // selected, and the Gradle 8.9 distribution gets only an info badge, since its detail warns it
  // is downloaded again when a wrapper asks for it.
  const ItemOptions older{.badges = {info("older version")}, .selected = true};
  return {
      group("IntelliJ IDEA",
            shown(platform::HomePlace::caches, "JetBrains") + " and " +
                shown(platform::HomePlace::preferences, "JetBrains"),
            "chevron.left.forwardslash.chevron.right",
            {item("IntelliJIdea2025.3", "Caches, settings and logs", 1'900'000'000, {.badges = {ok("current")}}),
             item("IntelliJIdea2025.1", "Caches, settings and logs", 1'600'000'000, older),
             item("IntelliJIdea2024.3", "Caches, settings and logs", 1'200'000'000, older)}),
      group("VS Code Extensions", "Old extension versions left behind after updates.", "puzzlepiece.extension",
            {item("ms-python.python-2025.2.0", "Marked for removal by VS Code", 240'000'000,
                  {.badges = {ok("obsolete")}, .selected = true}),
             item("rust-lang.rust-analyzer-0.3.2257", "Newer version installed", 180'000'000, older)}),
      group("Gradle Versions", "~/.gradle", "shippingbox",
            {item("Gradle 8.7 caches", "Newest is 8.12", 820'000'000, older),
             item("Gradle 8.9 distribution (all)", "Re-downloaded if a project's wrapper still asks for 8.9",
                  510'000'000, {.badges = {info("older")}})}),
  };
}

// Only the dangling image starts selected. The image badged in use and the volume with a database
// warning do not, and the build cache row is given chosen.
std::vector<GroupPtr> docker() {
  return {
      // Built smallest first: the group's own order puts them largest first.
      group("Images", "Dangling images are leftovers of rebuilt tags.", "shippingbox",
            {item("node:20-alpine", "Created 2 months ago", 180'000'000),
             item("postgres:15", "Created 3 months ago", 420'000'000, {.badges = {warn("in use")}}),
             item("<none>", "Created 5 months ago", 1'300'000'000, {.badges = {danger("dangling")}, .selected = true}),
             item("acme-web:dev", "Created 6 weeks ago", 1'900'000'000)}),
      group("Build Cache", "", "square.stack.3d.up",
            {item("Build cache", "docker builder prune", 4'700'000'000, chosen)}),
      group("Volumes", "", "cylinder",
            {item("acme-web_pgdata", "Unused", 2'100'000'000, {.warning = "May contain database data"})}),
  };
}

std::vector<GroupPtr> ai() {
  // Models unused for 60+ days start selected and carry a warning badge. Recently used ones get
  // only the model badge and are not selected.
  const ItemOptions unused{.badges = {info("model"), warn("unused 60+ days")}, .selected = true};
  const ItemOptions model{.badges = {info("model")}};
  return {
      group("Ollama", "~/.ollama/models", "brain",
            {item("llama3.1:8b", "Last used 2 days ago", 4'900'000'000, model),
             item("qwen2.5-coder:7b", "Last used 3 months ago", 4'700'000'000, unused),
             item("mistral:7b", "Last used 5 months ago", 4'100'000'000, unused)}),
      group("Hugging Face", shown(platform::HomePlace::caches, "huggingface/hub"), "brain",
            {item("meta-llama/Llama-3.2-3B-Instruct", "Last used 3 weeks ago", 6'400'000'000, model),
             item("openai/whisper-large-v3", "Last used 4 months ago", 3'100'000'000, unused)}),
  };
}

std::vector<GroupPtr> dedupe() {
  // An item's size is all its copies together, and freeable is all but one copy. For example,
  // three 120 MB copies make 360 MB with 240 MB freeable, and four 10 MB copies make 40 MB with 30
  // MB freeable.
  auto copies = [](int count, ByteCount freeable) {
    return ItemOptions{.freeable = freeable, .badges = {info(std::to_string(count) + " copies")}, .selected = true};
  };
  return {
      group("acme-web + design-system", "Identical files across 2 projects", "square.on.square",
            {item("next-swc.linux-x64-gnu.node", "3 copies · node_modules/@next/swc-linux-x64-gnu", 360'000'000,
                  copies(3, 240'000'000)),
             item("esbuild", "4 copies · node_modules/@esbuild/linux-x64/bin", 40'000'000, copies(4, 30'000'000))}),
      group("ml-experiments", inCode("ml-experiments"), "square.on.square",
            {item("model.safetensors", "2 copies · checkpoints/epoch-3, export", 540'000'000,
                  copies(2, 270'000'000))}),
  };
}

}  // namespace orvane::DemoData::Samples
