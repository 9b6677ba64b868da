#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::ToolSearch {

// What the search asks of the machine, so the rule can be checked with made-up folders.
struct Probe {
  std::function<bool(const std::string& path)> isExecutable;
  // Whether "/usr/bin/git" and "/usr/bin/xcrun" may be used; asked only when one of them is hit.
  std::function<bool()> systemDeveloperToolsUsable;
};

// The first executable `folder/name` in folder order. A hit of git or xcrun in "/usr/bin" counts
// only when the probe allows it; otherwise the search ends there without a result.
std::optional<std::string> find(const std::string& name, const std::vector<std::string>& folders,
                                const Probe& probe);

}  // namespace orvane::ToolSearch
