#pragma once

#include <chrono>
#include <functional>

#include <QObject>

class QTimer;
class QWidget;

namespace orvane {

// Keeps what a widget tells relative to now ("checked 5 seconds ago", "Last commit 2 minutes ago")
// true while it is shown: calls `tick` every `period` while the widget is visible, once more as it
// is shown again, and never while it is hidden, so a screen left in the background costs nothing.
// It belongs to the widget and ends with it.
class ShownTicker : public QObject {
 public:
  ShownTicker(QWidget* widget, std::function<void()> tick,
              std::chrono::milliseconds period = std::chrono::seconds(1));

  bool running() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> tick_;
  QTimer* timer_;
};

}  // namespace orvane
