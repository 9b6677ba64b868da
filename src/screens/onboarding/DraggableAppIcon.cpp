/*
 * Shows the application icon as a label and lets it be dragged out carrying the running program's
 * file path as a URL. mousePressEvent arms a drag only for the left button and records where the
 * press happened. mouseMoveEvent starts the drag once the pointer has moved the platform's drag
 * distance from that point, disarming first so one press gives at most one drag.
 */
#include "screens/onboarding/DraggableAppIcon.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "app/AppIcon.h"

namespace orvane::screens {

DraggableAppIcon::DraggableAppIcon(int size, QWidget* parent) : QLabel(parent) {
  // Asking for the pixmap at the widget's device pixel ratio keeps the icon sharp on high-density
  // screens.
  setPixmap(applicationIcon().pixmap(QSize(size, size), devicePixelRatioF()));
  setFixedSize(size, size);
  setCursor(Qt::OpenHandCursor);
}

void DraggableAppIcon::mousePressEvent(QMouseEvent* event) {
  armed_ = event->button() == Qt::LeftButton;
  pressed_ = event->position().toPoint();
  QLabel::mousePressEvent(event);
}

// A drag that can't be offered simply doesn't start; nothing in the sheet changes.
void DraggableAppIcon::mouseMoveEvent(QMouseEvent* event) {
  // The distance is Manhattan: a move of 3 right and 2 down counts as 5.
  if (!armed_ || (event->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance()) return;
  armed_ = false;
  auto* data = new QMimeData;
  const QString program = QCoreApplication::applicationFilePath();
  // When the path is empty, the data carries no URL.
  if (!program.isEmpty()) data->setUrls({QUrl::fromLocalFile(program)});
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(pixmap());
  // exec runs its own event loop and returns once the drag is dropped or cancelled.
  drag->exec(Qt::CopyAction | Qt::LinkAction);
}

}  // namespace orvane::screens
