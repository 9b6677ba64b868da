#pragma once

#include <functional>

#include "core/Removals.h"

class QObject;

namespace orvane {

// Runs `changed` on the window's thread after every save of the scan cache, as long as
// `receiver` lives (saves may come from any thread, and after the receiver is gone). Returns the
// id that ScanCache::unobserve takes.
int watchScanCache(QObject* receiver, std::function<void()> changed);

// The same for Removals' announcements; returns the id that Removals::unobserve takes.
int watchRemovals(QObject* receiver, std::function<void(const Removals::Change&)> changed);

}  // namespace orvane
