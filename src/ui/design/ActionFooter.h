#pragma once

#include <functional>

#include <QWidget>

#include "platform/Types.h"
#include "ui/design/Band.h"

class QLabel;
class QPushButton;

namespace orvane {

// The selection footer: `leading`, then "<n> selected · <size>" while something is selected, then
// the action button, which Return presses and which is off while nothing is selected.
class ActionFooter : public Band {
 public:
  struct Options {
    int selectedCount = 0;
    ByteCount selectedBytes = 0;
    QString actionTitle;
    bool disabled = false;  // the button stays off even with something selected
    std::function<void()> action;
    QWidget* leading = nullptr;
    // The leading widget takes the room the summary and the button leave (a result sentence, which
    // would otherwise wrap at its own narrow width), rather than its own width (a link).
    bool leadingFills = false;
  };
  explicit ActionFooter(Options options, QWidget* parent = nullptr);

  // "1,234 selected · 5 GB": the count with the locale's digit grouping, the size as everywhere.
  static QString summary(int selectedCount, ByteCount selectedBytes);
  static bool buttonEnabled(int selectedCount, bool disabled) { return selectedCount >= 1 && !disabled; }

  QLabel* summaryLabel() const { return summary_; }
  QPushButton* button() const { return button_; }

 private:
  QLabel* summary_;
  QPushButton* button_;
};

}  // namespace orvane
