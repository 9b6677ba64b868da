#include "ui/ScanCacheWatch.h"

#include <QPointer>

#include "core/Discard.h"
#include "core/MainQueue.h"
#include "core/ScanCache.h"

namespace orvane {

Connection watchScanCache(QObject* receiver, std::function<void()> changed) {
  QPointer<QObject> alive(receiver);
  return ScanCache::observe([alive, changed = std::move(changed)] {
    MainQueue::post([alive, changed] {
      if (alive) changed();
    });
  });
}

// The change is copied where it was announced, off the main thread, and freed off it too: a run of
// half a million items names a million paths.
Connection watchRemovals(QObject* receiver, std::function<void(const Removals::Change&)> changed) {
  QPointer<QObject> alive(receiver);
  return Removals::observe([alive, changed = std::move(changed)](const Removals::Change& change) {
    MainQueue::post([alive, changed, copy = std::make_shared<const Removals::Change>(change)]() mutable {
      if (alive) changed(*copy);
      const std::size_t count = copy->gone.size() + copy->changed.size() + copy->back.size();
      discard(std::move(copy), count);
    });
  });
}

}  // namespace orvane
