#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace orvane {

// The big number of a list screen over its caption, a thin progress bar that shows while busy
// without changing the header's height, and a divider.
class ScreenHeader : public QWidget {
 public:
  struct Options {
    QString value;
    QString caption;
    bool busy = false;
    QWidget* trailing = nullptr;  // at the trailing end, beside the texts
  };
  explicit ScreenHeader(const Options& options, QWidget* parent = nullptr);

  void setValue(const QString& value);
  void setCaption(const QString& caption);
  void setBusy(bool busy);
  bool busy() const;

 private:
  QLabel* value_;
  QLabel* caption_;
  QProgressBar* progress_;
};

}  // namespace orvane
