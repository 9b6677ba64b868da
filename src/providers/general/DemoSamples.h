#pragma once

#include <functional>
#include <vector>

#include "providers/general/TrashItem.h"

// Where the Trash model finds the sample Trash shown while ORVANE_DEMO is set. The demonstration
// data (which sits above the providers) installs its builder here at start-up; until then the
// sample Trash is empty, so a demonstration run never shows the real one.
namespace orvane::DemoSamples {

using TrashSource = std::function<std::vector<TrashItem>()>;

void setTrash(TrashSource source);
std::vector<TrashItem> trash();  // built anew on each call

}  // namespace orvane::DemoSamples
