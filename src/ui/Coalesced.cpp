/*
 * Folds a burst of request() calls into one later call of the update through a zero-interval
 * single-shot timer parented to the owner.
 */
#include "ui/Coalesced.h"

#include <QTimer>

namespace orvane {

Coalesced::Coalesced(QObject* owner, std::function<void()> update) : timer_(new QTimer(owner)) {
  timer_->setSingleShot(true);
  timer_->setInterval(0);
  QObject::connect(timer_, &QTimer::timeout, owner, std::move(update));
}

void Coalesced::request() {
  if (!timer_->isActive()) timer_->start();
}

bool Coalesced::pending() const { return timer_->isActive(); }

}  // namespace orvane
