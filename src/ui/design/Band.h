#pragma once

#include <QWidget>

namespace orvane {

// A band across a screen drawn in one colour (the bar material of toolbars and footers, or a tint
// of the accent colour), with a divider along its top edge where it sits above other content.
class Band : public QWidget {
 public:
  enum class Fill { window, accentTint };
  Band(Fill fill, bool divider, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Fill fill_;
  bool divider_;
};

}  // namespace orvane
