#include "ui/design/Metrics.h"
#pragma once

#include <QFrame>
#include <QMargins>

class QVBoxLayout;

namespace orvane {

// A boxed card: its content in a column inside the padding, with a rounded outline. A plain card
// sits on the control background; a muted one is a panel a shade apart from a sheet.
class Card : public QFrame {
 public:
  enum class Style { plain, muted };
  struct Options {
    QMargins padding{Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding};
    int spacing = Metrics::spacingRegular;  // between the column's parts
    Style style = Style::plain;
  };

  Card(const Options& options, QWidget* content, QWidget* parent = nullptr);
  QVBoxLayout* column() const { return column_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Style style_;
  QVBoxLayout* column_;
};

}  // namespace orvane
