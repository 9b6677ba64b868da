#include <algorithm>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/DiskBar.h"
#include "app/MainWindow.h"
#include "app/SidebarDelegate.h"
#include "app/SidebarModel.h"
#include "ui/AccessSettings.h"
#include "ui/AppInfo.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/LinkButton.h"
#include "ui/design/Metrics.h"
#include "ui/design/PaletteFollow.h"
#include "ui/design/TextLabel.h"

namespace orvane {

namespace {

QPushButton* accessButton(QWidget* parent) {
  return linkButton(accessState(false),
                    {.style = TextStyle::caption, .tone = LinkOptions::Tone::warning, .symbol = "exclamationmark.triangle.fill"},
                    parent);
}

QLabel* versionLabel(QWidget* parent) {
  auto* label = textLabel(QString::fromStdString(versionLine()),
                          {.style = TextStyle::caption2, .tone = Colors::Tone::tertiary}, parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setObjectName("version");
  return label;
}

}  // namespace

QWidget* MainWindow::buildSidebar() {
  auto* column = new QWidget(this);
  column->setObjectName("sidebar");
  column->setAutoFillBackground(true);
  // A shade apart from the window's, taken again from it whenever the appearance changes.
  followPalette(column, "shade", [](QWidget* widget) {
    const QPalette window = inheritedPalette(widget);
    QPalette tinted = widget->palette();
    tinted.setColor(QPalette::Window, Colors::blend(window.color(QPalette::Window), Colors::label(window), 0.04));
    tinted.setColor(QPalette::Base, tinted.color(QPalette::Window));
    widget->setPalette(tinted);
  });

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

  // The column is as wide as its widest line with the widest badge its row can carry, and room for
  // a scroll bar: a title is never cut short to make room for a badge, and the column keeps its
  // width as badges come, go and grow, so the screen beside it stays put.
  const int scrollBar = sidebar_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sidebar_);
  column->setMinimumWidth(std::max(Metrics::sidebarMinimumWidth, sidebar_->sizeHintForColumn(0) + scrollBar));

  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, Metrics::spacingMedium, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(sidebar_, 1);
  layout->addWidget(buildFooter(column));
  return column;
}

// Pinned below the list: it does not scroll with it.
QWidget* MainWindow::buildFooter(QWidget* parent) {
  auto* footer = new QWidget(parent);
  auto* column = new QVBoxLayout(footer);
  column->setContentsMargins(Metrics::sidebarFootEdge, Metrics::sidebarFootEdge, Metrics::sidebarFootEdge,
                             Metrics::sidebarFootEdge);
  column->setSpacing(Metrics::stackSpacing);
  accessWarning_ = accessButton(footer);
  accessWarning_->setVisible(!fda_);
  connect(accessWarning_, &QPushButton::clicked, this, [this] { openOnboarding(); });
  diskBar_ = new DiskBar(models_->disk.info, footer);
  column->addWidget(accessWarning_, 0, Qt::AlignLeft);
  column->addWidget(diskBar_);
  column->addWidget(versionLabel(footer));
  return footer;
}

}  // namespace orvane
