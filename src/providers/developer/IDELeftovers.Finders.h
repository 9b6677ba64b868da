#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Model.h"

// The finders behind IDELeftovers::load, shared by the provider's source files only.
namespace orvane::IDELeftovers {

std::vector<GroupPtr> jetbrains();
std::vector<GroupPtr> extensions();
GroupPtr workspaceStorage();  // null when nothing is found
std::vector<std::string> workspaceStorages();  // the editors' storage folders, whether they exist or not
GroupPtr gradle();            // null when nothing is found
std::vector<std::string> gradleFolders();  // the Gradle home's folders that gradle() lists from

// "~" and the rest for a path inside the home folder, else the path.
std::string displayForm(const std::string& path);
// The file parsed as JSON; a discarded value when it can't be read or parsed.
nlohmann::json readJson(const std::string& path);

}  // namespace orvane::IDELeftovers
