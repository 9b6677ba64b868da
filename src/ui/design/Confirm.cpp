#include "ui/design/Confirm.h"

#include <algorithm>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "ui/design/PlainText.h"

namespace orvane {

namespace {
constexpr int messageWidth = 420;
}  // namespace

QMessageBox* confirm(QWidget* parent, const Confirmation& confirmation, std::function<void()> confirmed,
                     std::function<void()> cancelled) {
  auto* box = new QMessageBox(parent);
  box->setObjectName("confirm");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(QMessageBox::Warning);
  box->setText(confirmation.title);
  box->setInformativeText(confirmation.message);
  // QMessageBox sizes itself to the title alone and wraps the message into that narrow column: the
  // message gets a reading width of its own, no wider than its widest line.
  if (auto* message = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
    const QFontMetrics metrics(message->font());
    const int widestLine = metrics.boundingRect(QRect(), 0, confirmation.message).width();
    message->setMinimumWidth(std::min(widestLine, messageWidth));
  }
  // "Erase Contents & Settings" reads as written, with no Alt shortcut.
  QPushButton* destructive = box->addButton(buttonText(confirmation.destructive), QMessageBox::DestructiveRole);
  destructive->setObjectName("destructive");
  QPushButton* cancel = box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  QObject::connect(box, &QMessageBox::finished, box,
                   [box, destructive, confirmed = std::move(confirmed), cancelled = std::move(cancelled)] {
                     const bool yes = box->clickedButton() == destructive;
                     if (yes && confirmed) confirmed();
                     if (!yes && cancelled) cancelled();
                   });
  box->open();
  return box;
}

}  // namespace orvane
