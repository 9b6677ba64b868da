#include "ui/design/Confirm.h"

#include <QMessageBox>
#include <QPushButton>

namespace orvane {

QMessageBox* confirm(QWidget* parent, const Confirmation& confirmation, std::function<void()> confirmed,
                     std::function<void()> cancelled) {
  auto* box = new QMessageBox(parent);
  box->setObjectName("confirm");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(QMessageBox::Warning);
  box->setText(confirmation.title);
  box->setInformativeText(confirmation.message);
  QPushButton* destructive = box->addButton(confirmation.destructive, QMessageBox::DestructiveRole);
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
