#include "ui/ScanCacheWatch.h"

#include <QCoreApplication>
#include <QPointer>

#include "core/ScanCache.h"

namespace orvane {

int watchScanCache(QObject* receiver, std::function<void()> changed) {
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

}  // namespace orvane
