#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "app/MainWindow.h"
#include "app/Placement.h"
#include "screens/onboarding/OnboardingTexts.h"
#include "screens/onboarding/OnboardingView.h"

namespace orvane {

namespace {

// The welcome sheet is the main window's dialog: transient for it, so that window managers stack
// and place it with the window, and centred on it. It is centred again whenever the window moves
// or changes size, since a window manager places a new window only after it shows, later than
// the sheet opens; and whenever its content changes the sheet's size.
class Sheet : public QDialog {
 public:
  explicit Sheet(QWidget* window) : QDialog(window) { window->installEventFilter(this); }

  void centre() {
    const QWidget* window = parentWidget();
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : window->frameGeometry();
    move(centredOver(window->frameGeometry(), frameGeometry().size(), area));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) centre();
    return QDialog::eventFilter(watched, event);
  }

  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    centre();
  }
};

}  // namespace

QWidget* MainWindow::onboardingContent(QDialog* sheet) {
  QPointer<QDialog> guard(sheet);
  ScreenContext context{.models = models_.get(), .services = models_->services, .dismiss = [guard] {
                          if (guard) guard->accept();
                        }};
  return screens::makeOnboarding(context, sheet);
}

// A window-modal sheet whose content dismisses itself; however it closes, access is probed again.
void MainWindow::openOnboarding() {
  if (sheet_) return;
  onboarding_ = true;
  auto* sheet = new Sheet(this);
  sheet->setObjectName("onboarding");
  // What the title bar a window manager draws on the dialog names.
  sheet->setWindowTitle(screens::OnboardingTexts::title());
  sheet->setWindowModality(Qt::WindowModal);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  // The sheet takes its content's size, which changes with what the content shows.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(onboardingContent(sheet));
  connect(sheet, &QDialog::finished, this, [this] { onSheetClosed(); });
  sheet_ = sheet;
  sheet->adjustSize();
  sheet->centre();
  sheet->open();
}

void MainWindow::onSheetClosed() {
  onboarding_ = false;
  sheet_ = nullptr;
  refreshAccess();
}

}  // namespace orvane
