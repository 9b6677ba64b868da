/*
 * Drives a timer from the watched widget's Show and Hide events, so `tick` runs only while the
 * widget is visible.
 */
#include "ui/ShownTicker.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace orvane {

ShownTicker::ShownTicker(QWidget* widget, std::function<void()> tick, std::chrono::milliseconds period)
    : QObject(widget), tick_(std::move(tick)), timer_(new QTimer(this)) {
  timer_->setInterval(period);
  connect(timer_, &QTimer::timeout, this, [this] { tick_(); });
  widget->installEventFilter(this);
  // A widget that is already visible when the ticker is made gets no Show event, so the timer
  // starts here.
  if (widget->isVisible()) timer_->start();
}

bool ShownTicker::running() const { return timer_->isActive(); }

bool ShownTicker::eventFilter(QObject* watched, QEvent* event) {
  // The isActive check keeps a repeated Show from ticking twice or restarting the period.
  if (event->type() == QEvent::Show && !timer_->isActive()) {
    timer_->start();
    tick_();  // what changed while it was hidden shows at once
  } else if (event->type() == QEvent::Hide) {
    timer_->stop();
  }
  // Events are passed on rather than filtered out, so the widget still handles its own Show and
  // Hide.
  return QObject::eventFilter(watched, event);
}

}  // namespace orvane
