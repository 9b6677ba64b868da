#pragma once

#include <vector>

#include "providers/general/JunkCategory.h"

namespace orvane::JunkModel {

// The seven Smart Clean categories in their fixed order: caches, appcaches, logs, xcode, dev,
// trash, installers. Built afresh on each call; touches no file until a finder is called.
std::vector<JunkCategory> makeCategories();

}  // namespace orvane::JunkModel
