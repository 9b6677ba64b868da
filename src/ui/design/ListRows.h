#pragma once

#include <string>

#include <QColor>
#include <QRect>
#include <QString>

#include "ui/design/RangeSelection.h"

class QPainter;
class QPalette;
class QWidget;

// Pieces the list screens' delegates draw alike: the "select all" row with its three-state
// symbol and shortcut hint, a checkbox, a symbol in a box.
namespace orvane::ListRows {

// Where the "select all" symbol lies in a row; clicks on it select or deselect the rows.
QRect tickRect(const QRect& row);
// Where a "select all" row shows its parts: the symbol, the text beside it and, at the trailing end,
// as much of the shortcut hint as fits there in whole pieces ("Shift-click to select a range ·
// Ctrl+A all" where "· Ctrl+Shift+A none" would not fit).
struct SelectAllRow {
  QRect tick, label, hint;
  QString hintText;
};
SelectAllRow selectAllRow(const QRect& row, const QString& text);
// The symbol, the text beside it and the hint at the trailing end.
void paintSelectAll(QPainter* painter, const QRect& row, const QPalette& palette, RangeSelection::Tick tick,
                    const QString& text);
QString selectHint();  // with this platform's names of the two shortcuts

void paintCheckbox(QPainter* painter, const QRect& box, bool on, bool enabled, const QWidget* widget);
// A symbol centred in the box, as large as the box's shorter side.
void paintSymbol(QPainter* painter, const QRect& box, const std::string& symbol, const QColor& color);

}  // namespace orvane::ListRows
