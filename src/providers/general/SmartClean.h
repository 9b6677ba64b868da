#pragma once

#include "core/Model.h"

namespace orvane::SmartClean {

// The Smart Clean screen's provider: one group per category that found something (or that has a
// note), items measured and sorted largest first, groups by total. Items delete themselves in
// place through the guarded remove.
ProviderResult load();

}  // namespace orvane::SmartClean
