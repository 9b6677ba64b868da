#include "ui/design/PaletteFollow.h"

#include <deque>
#include <map>
#include <string>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace orvane {

namespace {

constexpr const char* followerProperty = "orvane.paletteFollower";

// One per widget, its child: gone with it.
class Follower : public QObject {
 public:
  explicit Follower(QWidget* widget) : QObject(widget), widget_(widget) { widget->installEventFilter(this); }

  void set(const char* key, std::function<void(QWidget*)> apply) {
    // One set while the colourings run waits for them: it may replace the one running.
    if (applying_) {
      waiting_[key] = std::move(apply);
      return;
    }
    auto& slot = applies_[key];
    slot = std::move(apply);
    applying_ = true;
    slot(widget_);
    applying_ = false;
    takeWaiting();
  }

  void applyAll() {
    if (applying_) return;
    applying_ = true;
    for (auto& [key, apply] : applies_) apply(widget_);
    applying_ = false;
    takeWaiting();
  }

 protected:
  // A palette set by a colouring itself changes the palette once more: that change is its own.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::PaletteChange) applyAll();
    return false;
  }

 private:
  void takeWaiting() {
    auto waiting = std::exchange(waiting_, {});
    for (auto& [key, apply] : waiting) set(key.c_str(), std::move(apply));
  }

  QWidget* widget_;
  std::map<std::string, std::function<void(QWidget*)>> applies_, waiting_;
  bool applying_ = false;
};

Follower* followerOf(const QWidget* widget) {
  return static_cast<Follower*>(widget->property(followerProperty).value<QObject*>());
}

// Every widget, each window's before what it holds, parents before their children.
void spreadPalette() {
  std::deque<QWidget*> waiting;
  for (QWidget* window : QApplication::topLevelWidgets()) waiting.push_back(window);
  while (!waiting.empty()) {
    QWidget* widget = waiting.front();
    waiting.pop_front();
    if (widget->testAttribute(Qt::WA_StyleSheet) && !widget->isWindow()) {
      QEvent change(QEvent::ApplicationPaletteChange);
      QApplication::sendEvent(widget, &change);
    }
    if (Follower* follower = followerOf(widget)) follower->applyAll();
    for (QObject* child : widget->children())
      if (child->isWidgetType()) waiting.push_back(static_cast<QWidget*>(child));
  }
}

}  // namespace

void followPalette(QWidget* widget, const char* key, std::function<void(QWidget*)> apply) {
  Follower* follower = followerOf(widget);
  if (!follower) {
    follower = new Follower(widget);
    widget->setProperty(followerProperty, QVariant::fromValue<QObject*>(follower));
  }
  follower->set(key, std::move(apply));
}

QPalette inheritedPalette(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  QPalette palette = parent && !widget->isWindow() ? parent->palette() : QApplication::palette(widget);
  palette.setCurrentColorGroup(QPalette::Active);
  return palette;
}

QPalette normalPalette(const QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setCurrentColorGroup(QPalette::Active);
  return palette;
}

void setApplicationPalette(const QPalette& palette) {
  QApplication::setPalette(palette);
  // The windows are told through posted events: this pass comes after them.
  QMetaObject::invokeMethod(qApp, [] { spreadPalette(); }, Qt::QueuedConnection);
}

}  // namespace orvane
