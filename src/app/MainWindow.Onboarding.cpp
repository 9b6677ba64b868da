#include <QDialog>
#include <QVBoxLayout>

#include "app/MainWindow.h"
#include "screens/onboarding/OnboardingView.h"
#include "ui/design/Metrics.h"

namespace orvane {

// A window-modal sheet whose content dismisses itself; however it closes, access is probed again.
void MainWindow::openOnboarding() {
  if (sheet_) return;
  onboarding_ = true;
  auto* sheet = new QDialog(this);
  sheet->setObjectName("onboarding");
  sheet->setWindowModality(Qt::WindowModal);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  // The sheet takes its content's size, which changes with what the content shows.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  QPointer<QDialog> guard(sheet);
  ScreenContext context{.models = models_.get(), .services = models_->services, .dismiss = [guard] {
                          if (guard) guard->accept();
                        }};
  layout->addWidget(screens::makeOnboarding(context, sheet));
  connect(sheet, &QDialog::finished, this, [this] { onSheetClosed(); });
  sheet_ = sheet;
  sheet->adjustSize();
  // Where a sheet would slide in: centred near the top of the window.
  sheet->move(mapToGlobal(QPoint((width() - sheet->width()) / 2, Metrics::sheetOffset)));
  sheet->open();
}

void MainWindow::onSheetClosed() {
  onboarding_ = false;
  sheet_ = nullptr;
  refreshAccess();
}

}  // namespace orvane
