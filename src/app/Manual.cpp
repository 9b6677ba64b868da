#include "app/Manual.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "app/MenuTexts.h"
#include "platform/Installed.h"

namespace orvane {

namespace {
Installed<std::function<bool(const QUrl&)>>& opener() {
  static Installed<std::function<bool(const QUrl&)>> chosen;
  return chosen;
}
}  // namespace

void setAddressOpener(std::function<bool(const QUrl&)> open) { opener().set(std::move(open)); }

void openManual(QWidget* parent) {
  const QUrl page(QStringLiteral("man:orvane"));
  const auto open = opener().get();
  const bool opened = open ? open(page) : QDesktopServices::openUrl(page);
  if (opened) return;
  auto* box = new QMessageBox(parent);
  box->setObjectName("manualBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(MenuTexts::manualTitle());
  box->setTextFormat(Qt::PlainText);
  box->setText(MenuTexts::manualUnavailable());
  box->setStandardButtons(QMessageBox::Close);
  box->open();
}

}  // namespace orvane
