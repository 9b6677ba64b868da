#include "ui/ScanCacheWatch.h"

#include <QCoreApplication>
#include <QPointer>

#include "core/ScanCache.h"

namespace orvane {

Connection watchScanCache(QObject* receiver, std::function<void()> changed) {
  QPointer<QObject> alive(receiver);
  return ScanCache::observe([alive, changed = std::move(changed)] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, changed] {
          if (alive) changed();
        },
        Qt::QueuedConnection);
  });
}

Connection watchRemovals(QObject* receiver, std::function<void(const Removals::Change&)> changed) {
  QPointer<QObject> alive(receiver);
  return Removals::observe([alive, changed = std::move(changed)](const Removals::Change& change) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, changed, change] {
          if (alive) changed(change);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace orvane
