#pragma once

#include <QWidget>

namespace orvane {

// A band across a screen drawn in one colour, with a divider along the edge where it meets other
// content.
class Band : public QWidget {
 public:
  enum class Fill {
    window,      // the bar material of toolbars and footers
    accentTint,  // a notice: the accent colour, faintly
    shade,       // a summary under a list: the window a shade towards the text colour
    lifted,      // controls over a list: the window a third of the way to the list's colour
  };
  enum class Edge { none, top, bottom };
  struct Options {
    Fill fill = Fill::window;
    Edge divider = Edge::none;
  };

  explicit Band(Options options, QWidget* parent = nullptr);

  static QColor fillColor(Fill fill, const QPalette& palette);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Options options_;
};

}  // namespace orvane
