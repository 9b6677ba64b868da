#pragma once

#include <functional>

#include <QAbstractButton>

namespace orvane {

// A clickable size capsule: the text and a chevron; white on the accent colour, or, muted,
// secondary text on the quaternary fill. The whole capsule is the click target.
class SizePill : public QAbstractButton {
 public:
  struct Options {
    QString text;
    bool muted = false;
  };
  SizePill(const Options& options, std::function<void()> action, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  bool muted() const { return muted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool muted_;
};

}  // namespace orvane
