/*
 * Holds the tables that decide which folders inside a project are rebuildable artifacts, and the
 * name sets that project discovery uses. match() goes through the rules in table order and returns
 * the first whose names hold the folder's name, whose required sibling is present and whose
 * required inner file exists and counts. With any Markers value other than anyone, a marker counts
 * only when the user owns it: countedMarkers() strips foreign markers from a folder's names, so
 * they neither make a project nor meet a rule.
 */
#include <algorithm>
#include <cctype>

#include "platform/Owner.h"
#include "platform/Paths.h"
#include "providers/developer/Projects.h"
#include "platform/Text.h"

namespace orvane::Projects {

// Each rule holds folder names, sibling names of which one must be present (none means no
// requirement), an optional file the folder must contain, and the hint shown. The first matching
// rule wins: build beside build.gradle gives Build output, target needs Cargo.toml or pom.xml,
// DerivedData matches anywhere, and .venv only with a pyvenv.cfg inside.
const std::vector<Rule>& rules() {
  static const std::vector<Rule> table = {
      {{"node_modules"}, {"package.json"}, {}, "Dependencies · reinstall with npm/yarn/pnpm/bun install"},
      {{".next", ".nuxt", ".svelte-kit", ".turbo", ".expo", ".parcel-cache", ".angular", ".output",
        ".docusaurus", ".vite", ".astro"},
       {"package.json"},
       {},
       "Framework build cache · rebuilt on next dev/build"},
      {{"target"}, {"Cargo.toml", "pom.xml"}, {}, "Rust/Maven build output · rebuilt on next build"},
      {{"Pods"}, {"Podfile"}, {}, "CocoaPods · restore with pod install"},
      {{"build"},
       {"build.gradle", "build.gradle.kts", "pubspec.yaml", ".xcodeproj"},
       {},
       "Build output · rebuilt on next build"},
      {{".gradle"},
       {"build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts"},
       {},
       "Gradle project cache"},
      {{".cxx"}, {"build.gradle", "build.gradle.kts"}, {}, "Android native build cache"},
      {{".build"}, {"Package.swift"}, {}, "Swift Package build output"},
      {{"DerivedData"}, {}, {}, "Xcode build output"},
      {{".dart_tool"}, {"pubspec.yaml"}, {}, "Dart tool cache · restore with flutter pub get"},
      {{".venv", "venv"}, {}, "pyvenv.cfg", "Python virtualenv · recreate with uv sync / pip install"},
      {{".tox", ".pytest_cache", ".mypy_cache", ".ruff_cache"}, {}, {}, "Python tool cache"},
      {{"Library", "Temp", "Logs"}, {"ProjectSettings"}, {}, "Unity cache · reimported on next open"},
      {{".godot"}, {"project.godot"}, {}, "Godot import cache"},
      {{"bin", "obj"}, {".csproj", ".fsproj"}, {}, ".NET build output"},
      {{"coverage"}, {"package.json"}, {}, "Test coverage report"},
  };
  return table;
}

// A folder holding any of these, or .git, is a project to the discovery walk.
const NameSet& manifests() {
  static const NameSet names = {
      "package.json", "Cargo.toml", "pubspec.yaml", "Podfile", "build.gradle", "build.gradle.kts",
      "settings.gradle", "pom.xml", "pyproject.toml", "requirements.txt", "Package.swift", "go.mod",
      "Gemfile", "project.godot", "composer.json", "ProjectSettings"};
  return names;
}

const NameSet& lockFiles() {
  static const NameSet names = {
      "package-lock.json", "npm-shrinkwrap.json", "yarn.lock",     "pnpm-lock.yaml", "bun.lock",
      "bun.lockb",         "Cargo.lock",          "Podfile.lock",  "pubspec.lock",   "poetry.lock",
      "uv.lock",           "Pipfile.lock",        "Gemfile.lock",  "composer.lock",  "go.sum",
      "gradle.lockfile",   "Package.resolved",    "packages.lock.json"};
  return names;
}

// Folder names the discovery walk does not descend into.
const NameSet& skip() {
  static const NameSet names = {"Library", "Applications", "Movies", "Music", "Pictures", "node_modules"};
  return names;
}

const NameSet& bundleExts() {
  static const NameSet names = {"app",       "photoslibrary", "musiclibrary", "bundle", "framework",
                                "xcodeproj", "xcworkspace",   "xcarchive",    "logicx", "fcpbundle"};
  return names;
}

// Compares the lowercased extension, so App.APP and Photos Library.photoslibrary both count as
// bundles.
bool isBundle(const std::string& name) { return bundleExts().count(platform::lowerExtension(name)) > 0; }

namespace {

// A required name beginning with "." is met by a sibling ending in it (App.xcodeproj).
bool meets(const std::string& need, const std::string& name) {
  return need[0] == '.' ? name.ends_with(need) : name == need;
}

// No requirement is always met; a plain name is looked up in the set, a dotted one is checked
// against every sibling, so .csproj is met by App.csproj.
bool requirementMet(const Rule& rule, const NameSet& siblings) {
  if (rule.required.empty()) return true;
  for (const auto& need : rule.required) {
    if (need[0] != '.') {
      if (siblings.count(need)) return true;
      continue;
    }
    for (const auto& sibling : siblings)
      if (meets(need, sibling)) return true;
  }
  return false;
}

// Besides .git and the manifests, any name meeting some rule's requirement is a marker, e.g.
// App.xcodeproj or settings.gradle.kts.
bool isMarker(const std::string& name) {
  if (name == ".git" || manifests().count(name)) return true;
  return std::any_of(rules().begin(), rules().end(), [&](const Rule& rule) {
    return std::any_of(rule.required.begin(), rule.required.end(), [&](const std::string& need) { return meets(need, name); });
  });
}

bool counts(const std::string& path, Markers markers) {
  return markers == Markers::anyone || platform::ownedByUser(path);
}

}  // namespace

// Only marker names are removed; other entries stay whatever their owner.
NameSet countedMarkers(const std::string& folder, NameSet names, Markers markers) {
  if (markers == Markers::anyone) return names;
  std::erase_if(names, [&](const std::string& name) { return isMarker(name) && !counts(folder + "/" + name, markers); });
  return names;
}

const Rule* match(const std::string& name, const NameSet& siblings, const std::string& path, Markers markers) {
  for (const auto& rule : rules()) {
    if (!rule.names.count(name) || !requirementMet(rule, siblings)) continue;
    // The contained file must exist and count under markers, so under usersOwn a pyvenv.cfg owned
    // by someone else does not make the folder a virtualenv.
    if (rule.contains && !(platform::exists(path + "/" + *rule.contains) && counts(path + "/" + *rule.contains, markers)))
      continue;
    return &rule;
  }
  return nullptr;
}

}  // namespace orvane::Projects
