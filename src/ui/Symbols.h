#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QWidget;

// The symbols the screens name, mapped to freedesktop icon-theme names, with a small bundled set
// of monochrome drawings for systems whose theme lacks them. Every widget that shows a symbol
// carries its name in property("symbol"), so tests check names rather than pixels.
namespace orvane::Symbols {

struct Symbol {
  std::string name;       // the name the screens use, e.g. "trash"
  std::string themeName;  // the freedesktop icon name, e.g. "user-trash"
};

const std::vector<Symbol>& table();

// The theme's icon, else the bundled drawing; an empty icon for an unknown name.
QIcon icon(const std::string& name);
// The bundled drawing in one colour (symbols are drawn in the accent or a text colour); the
// theme's icon when no drawing is bundled. `size` is in device-independent pixels.
QPixmap tinted(const std::string& name, int size, const QColor& color, qreal devicePixelRatio);

void tag(QWidget* widget, const std::string& name);

}  // namespace orvane::Symbols
