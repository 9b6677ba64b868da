#pragma once

#include <optional>
#include <string>

#include "core/Model.h"

// The "ide" screen: old JetBrains IDE versions, superseded editor extensions, editor data of
// deleted projects and old Gradle versions, largest group first.
namespace orvane::IDELeftovers {

ProviderResult load();

// The local folder or workspace file that an editor's workspace.json names; absent when the file
// can't be read, names nothing, or names something other than a file URL.
std::optional<std::string> workspaceTarget(const std::string& workspaceJson);

}  // namespace orvane::IDELeftovers
