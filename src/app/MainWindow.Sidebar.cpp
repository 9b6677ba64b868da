#include <algorithm>

#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/AccessSettings.h"
#include "app/AppInfo.h"
#include "app/DiskBar.h"
#include "app/MainWindow.h"
#include "app/ScreenTable.h"
#include "app/SidebarDelegate.h"
#include "app/SidebarModel.h"
#include "app/Symbols.h"
#include "app/design/Colors.h"
#include "app/design/Fonts.h"

namespace orvane {

namespace {

constexpr int minimumSidebarWidth = 210;

QPushButton* accessButton(QWidget* parent) {
  const QColor orange = Colors::orange();
  auto* button = new QPushButton(accessState(false), parent);
  button->setFlat(true);
  button->setFont(orvane::font(TextStyle::caption));
  button->setIcon(QIcon(Symbols::tinted("exclamationmark.triangle.fill", 12, orange, parent->devicePixelRatioF())));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QString("QPushButton { color: %1; border: none; text-align: left; padding: 0; }").arg(orange.name()));
  Symbols::tag(button, "exclamationmark.triangle.fill");
  return button;
}

QLabel* versionLabel(QWidget* parent) {
  auto* label = new QLabel(QString::fromStdString(versionLine()), parent);
  label->setFont(orvane::font(TextStyle::caption2));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Colors::setTextTone(label, Colors::Tone::tertiary);
  label->setObjectName("version");
  return label;
}

}  // namespace

QWidget* MainWindow::buildSidebar() {
  auto* column = new QWidget(this);
  column->setObjectName("sidebar");
  column->setAutoFillBackground(true);
  QPalette tinted = column->palette();
  tinted.setColor(QPalette::Window, Colors::blend(tinted.color(QPalette::Window), Colors::label(tinted), 0.04));
  tinted.setColor(QPalette::Base, tinted.color(QPalette::Window));
  column->setPalette(tinted);

  sidebarModel_ = new SidebarModel(column);
  sidebar_ = new QListView(column);
  sidebar_->setModel(sidebarModel_);
  sidebar_->setItemDelegate(new SidebarDelegate(sidebar_));
  sidebar_->setFrameShape(QFrame::NoFrame);
  sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
  sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sidebar_->setCurrentIndex(sidebarModel_->indexOf(Pane::overview));
  connect(sidebar_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const QModelIndexList selected = sidebar_->selectionModel()->selectedIndexes();
    std::optional<Pane> chosen;
    if (!selected.isEmpty()) chosen = static_cast<Pane>(selected.front().data(SidebarModel::paneRole).toInt());
    setPane(chosen);
  });

  // The column is as wide as its widest line, badge included, with room for a scroll bar: a
  // title is never cut short to make room for a badge.
  auto fit = [this, column] {
    const int scrollBar = sidebar_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sidebar_);
    column->setMinimumWidth(std::max(minimumSidebarWidth, sidebar_->sizeHintForColumn(0) + scrollBar));
  };
  connect(sidebarModel_, &QAbstractItemModel::dataChanged, column, fit);
  fit();

  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(sidebar_, 1);
  layout->addWidget(buildFooter(column));
  return column;
}

// Pinned below the list: it does not scroll with it.
QWidget* MainWindow::buildFooter(QWidget* parent) {
  auto* footer = new QWidget(parent);
  auto* column = new QVBoxLayout(footer);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  accessWarning_ = accessButton(footer);
  accessWarning_->setVisible(!fda_);
  connect(accessWarning_, &QPushButton::clicked, this, [this] { openOnboarding(); });
  diskBar_ = new DiskBar(disk_, footer);
  column->addWidget(accessWarning_, 0, Qt::AlignLeft);
  column->addWidget(diskBar_);
  column->addWidget(versionLabel(footer));
  return footer;
}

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
  ScreenContext context{.models = models_.get(), .dismiss = [guard] {
                          if (guard) guard->accept();
                        }};
  layout->addWidget(makeScreen(ScreenKind::onboarding, context, sheet));
  connect(sheet, &QDialog::finished, this, [this] { onSheetClosed(); });
  sheet_ = sheet;
  sheet->adjustSize();
  // Where a sheet would slide in: centred near the top of the window.
  sheet->move(mapToGlobal(QPoint((width() - sheet->width()) / 2, 28)));
  sheet->open();
}

void MainWindow::onSheetClosed() {
  onboarding_ = false;
  sheet_ = nullptr;
  refreshAccess();
}

}  // namespace orvane
