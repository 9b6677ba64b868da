#include "ui/ScanCacheWatch.h"

#include <QPointer>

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

Connection watchRemovals(QObject* receiver, std::function<void(const Removals::Change&)> changed) {
  QPointer<QObject> alive(receiver);
  return Removals::observe([alive, changed = std::move(changed)](const Removals::Change& change) {
    MainQueue::post([alive, changed, change] {
      if (alive) changed(change);
    });
  });
}

}  // namespace orvane
