#include "core/Shell.h"

#include <list>
#include <mutex>

#include "core/ToolSearch.h"
#include "platform/Installed.h"
#include "platform/Paths.h"

// Where Orvane looks for the tools it runs.
namespace orvane::Shell {

namespace {

constexpr double developerToolsTimeout = 10.0;
const std::string xcodeSelect = "/usr/bin/xcode-select";

// Tests' fake tools, searched first.
Installed<std::vector<std::string>>& extraFolders() {
  static Installed<std::vector<std::string>> folders;
  return folders;
}

std::vector<std::string> builtInFolders() {
  const std::string home = platform::homeDir();
  return {"/opt/homebrew/bin", "/usr/local/bin", home + "/.cargo/bin", home + "/.local/bin",
          "/usr/bin", "/bin"};
}

// The /usr/bin git rule only means something where the developer-tools switch exists.
bool systemDeveloperToolsUsable() {
  return !platform::isExecutableFile(xcodeSelect) || hasDeveloperTools();
}

}  // namespace

std::optional<std::string> which(const std::string& name) {
  return ToolSearch::find(name, searchPaths(),
                          {.isExecutable = platform::isExecutableFile,
                           .systemDeveloperToolsUsable = systemDeveloperToolsUsable});
}

const std::vector<std::string>& searchPaths() {
  // Built from the current home on every call, so a test that moves HOME sees its own folders.
  // Each distinct list is kept for the life of the process, so a returned reference stays valid.
  static std::mutex mutex;
  static std::list<std::vector<std::string>> lists;
  std::vector<std::string> folders = extraFolders().get();
  for (auto& folder : builtInFolders()) folders.push_back(std::move(folder));
  std::lock_guard guard(mutex);
  for (const auto& list : lists)
    if (list == folders) return list;
  return lists.emplace_back(std::move(folders));
}

bool hasDeveloperTools() {
  static const bool value = platform::isExecutableFile(xcodeSelect) &&
                            run(xcodeSelect, {"-p"}, developerToolsTimeout).code == 0;
  return value;
}

void setExtraSearchPaths(std::vector<std::string> folders) { extraFolders().set(std::move(folders)); }

}  // namespace orvane::Shell
