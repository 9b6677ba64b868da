/*
 * Builds the access texts from the platform's facility names, and shows the folder-access advice
 * in a message box whose detail line names the home Trash folder.
 */
#include "app/AccessSettings.h"

#include <QMessageBox>

#include "platform/Names.h"
#include "providers/general/TrashFolders.h"

namespace orvane {

void openAccessSettings(QWidget* parent) {
  auto* box = new QMessageBox(QMessageBox::Information, "Orvane",
                              QString::fromStdString(platform::facilityNames().folderAccessAdvice), QMessageBox::Ok,
                              parent);
  box->setObjectName("accessSettings");
  box->setInformativeText(QString::fromStdString(TrashFolders::homeTrash().dir));
  // The box deletes itself once closed, and open() returns at once, so nothing here holds the box
  // afterwards.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

QString accessName() { return QString::fromStdString(platform::facilityNames().fullDiskAccess); }

QString turnOnAccess() { return "Turn on " + accessName(); }

QString accessState(bool on) {
  QString name = accessName();
  // Only the first letter is raised: "access to the folder" becomes "Access to the folder is on".
  // An empty name stays empty and gives " is on".
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name + (on ? " is on" : " is off");
}

}  // namespace orvane
