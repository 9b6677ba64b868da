#pragma once

#include <optional>
#include <string>
#include <vector>

#include "providers/general/JunkCategory.h"

namespace orvane::JunkModel {

// The seven Smart Clean categories in their fixed order: caches, appcaches, logs, xcode, dev,
// trash, installers. Built afresh on each call; touches no file until a finder is called.
std::vector<JunkCategory> makeCategories();

// Where the folders the categories list from lie when links of the user's take them elsewhere (the
// XDG base folders, ~/Downloads for the installers): "Through links: ~/.cache → /mnt/big/cache."
std::optional<std::string> linkedRootsNote(const std::string& home);

}  // namespace orvane::JunkModel
