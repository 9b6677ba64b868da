#pragma once

#include <functional>
#include <vector>

#include "core/History.h"
#include "providers/general/TrashItem.h"

// SEAM for the demonstration subsystem: the sample Trash and sample history shown while
// ORVANE_DEMO is set. Until the demonstration data is installed here, both samples are empty,
// so demonstration runs show an empty Trash and an empty history (and never the real ones).
namespace orvane::DemoSamples {

using TrashSource = std::function<std::vector<TrashItem>()>;
using HistorySource = std::function<std::vector<HistoryEntry>()>;

void setTrash(TrashSource source);
void setHistory(HistorySource source);

std::vector<TrashItem> trash();        // built anew on each call
std::vector<HistoryEntry> history();   // built anew on each call

}  // namespace orvane::DemoSamples
