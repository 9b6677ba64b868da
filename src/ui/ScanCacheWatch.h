#pragma once

#include <functional>

#include "core/Removals.h"
#include "core/Signal.h"

class QObject;

namespace orvane {

// Runs `changed` on the window's thread after every save of the scan cache, while the returned
// connection and `receiver` both live (saves may come from any thread, and a delivery already
// posted may arrive after the receiver is gone).
Connection watchScanCache(QObject* receiver, std::function<void()> changed);

// The same for Removals' announcements.
Connection watchRemovals(QObject* receiver, std::function<void(const Removals::Change&)> changed);

}  // namespace orvane
