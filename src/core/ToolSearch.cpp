#include "core/ToolSearch.h"

namespace orvane::ToolSearch {

namespace {

// Without developer tools installed, these two are stubs that only offer to install them.
bool isDeveloperToolStub(const std::string& folder, const std::string& name) {
  return folder == "/usr/bin" && (name == "git" || name == "xcrun");
}

}  // namespace

std::optional<std::string> find(const std::string& name, const std::vector<std::string>& folders,
                                const Probe& probe) {
  for (const auto& folder : folders) {
    std::string path = folder + "/" + name;
    if (!probe.isExecutable(path)) continue;
    if (!isDeveloperToolStub(folder, name) || probe.systemDeveloperToolsUsable()) return path;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace orvane::ToolSearch
