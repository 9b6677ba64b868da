#pragma once

#include <functional>

class QObject;

namespace orvane {

// Runs `changed` on the window's thread after every save of the scan cache, as long as
// `receiver` lives (saves may come from any thread, and after the receiver is gone). Returns the
// id that ScanCache::unobserve takes.
int watchScanCache(QObject* receiver, std::function<void()> changed);

}  // namespace orvane
