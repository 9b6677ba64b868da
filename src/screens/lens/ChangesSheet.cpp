/*
 * Shows a fixed-size dialog listing scan changes, one row per change, with the before and after
 * sizes and the difference. The constructor turns each change into a display row through
 * LensTexts::changeRow, shortening paths against `home`. `rows_` and `changes_` stay parallel,
 * index for index. ChangesModel reads `rows_` by reference, and ChangeDelegate paints from it.
 * Double-clicks and context-menu actions come back as row numbers to openRow and revealRow, which
 * look the path up in `changes_`.
 */
#include "screens/lens/ChangesSheet.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/CleanupList.h"
#include "screens/lens/LensRules.h"
#include "screens/lens/LensTexts.h"
#include "ui/Reveal.h"
#include "ui/ShownTicker.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/PlainText.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

namespace {

// `deltaColumn` is the fixed width at the right edge that the difference is drawn in; the sheet's
// height is fixed, and the list scrolls inside it.
constexpr int rowHeight = Metrics::changeRow, deltaColumn = 90, sheetHeight = 460;

// Only the display role is answered, with the shown path; the delegate reaches the whole row
// through row().
class ChangesModel : public QAbstractListModel {
 public:
  explicit ChangesModel(const std::vector<LensTexts::ChangeRow>& rows, QObject* parent)
      : QAbstractListModel(parent), rows_(rows) {}
  // A flat list: any valid parent has no children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole) return shownName(rows_[index.row()].path);
    return {};
  }
  const LensTexts::ChangeRow& row(int at) const { return rows_[at]; }

 private:
  // A reference to the sheet's own vector, not a copy. The constructor fills it before this model
  // is built and nothing changes it afterwards, so the model never needs to signal a reset.
  const std::vector<LensTexts::ChangeRow>& rows_;
};

// One line: the arrow, the path (its beginning cut when too long), the two sizes, the difference.
class ChangeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Every row has the same height (the list sets uniform sizes); the width is whatever the view
  // offers.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), rowHeight};
  }

  // Laid out from the right edge inward: the difference in its fixed column, the sizes at their
  // measured width beside it, then the path in the space left. Growth is tinted orange and
  // shrinkage green.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& row = static_cast<const ChangesModel*>(index.model())->row(index.row());
    const QPalette& palette = option.palette;
    const QColor tone = row.growth ? Colors::orange() : Colors::green();
    QRect area = option.rect.adjusted(Metrics::listRowEdge, 0, -Metrics::listRowEdge, 0);
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, Colors::withAlpha(Colors::accent(palette), 0.15));

    const int icon = Metrics::symbolInline;
    painter->drawPixmap(QRect(area.left(), area.center().y() - icon / 2, icon, icon),
                        Symbols::tinted(row.symbol, icon, tone, painter->device()->devicePixelRatioF()));
    area.setLeft(area.left() + icon + Metrics::spacingMedium);

    const QFont body = font(TextStyle::body), caption = font(TextStyle::caption);
    // The +1 keeps the column's right edge on the area's own, since QRect::right() is left + width
    // − 1: with area.right() = 499 the column spans 410 to 499.
    QRect delta(area.right() - deltaColumn + 1, area.top(), deltaColumn, area.height());
    painter->setFont(body);
    painter->setPen(tone);
    painter->drawText(delta, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(row.delta));

    const QString sizes = QString::fromStdString(row.sizes);
    const int sizesWidth = QFontMetrics(caption).horizontalAdvance(sizes);
    QRect sizesBox(delta.left() - Metrics::columnGap - sizesWidth, area.top(), sizesWidth, area.height());
    painter->setFont(caption);
    painter->setPen(Colors::secondary(palette));
    painter->drawText(sizesBox, Qt::AlignRight | Qt::AlignVCenter, sizes);

    // Clamped at 0 so that a narrow row, whose sizes reach past the icon, gives an empty path box
    // rather than a negative width.
    QRect path(area.left(), area.top(), std::max(sizesBox.left() - Metrics::columnGap - area.left(), 0), area.height());
    painter->setFont(body);
    painter->setPen(Colors::label(palette));
    // Eliding on the left drops the path's beginning and keeps its last folders readable.
    painter->drawText(path, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(body).elidedText(shownName(row.path), Qt::ElideLeft, path.width()));
  }
};

}  // namespace

ChangesSheet::ChangesSheet(TimePoint since, std::vector<ScanChange> changes,
                           std::function<void(const std::string&)> open, const std::string& home, QWidget* parent)
    : QDialog(parent), changes_(std::move(changes)), open_(std::move(open)), since_(since) {
  setObjectName("changesSheet");
  setWindowTitle(LensTexts::changesTitle());
  setFixedSize(Metrics::sheetWidth, sheetHeight);
  // Row i describes changes_[i], which openRow and revealRow rely on.
  for (const auto& change : changes_) rows_.push_back(LensTexts::changeRow(change, home));

  auto* title = textLabel(LensTexts::changesTitle(), {.style = TextStyle::title2, .weight = QFont::Bold}, this);
  auto* compared = textLabel(subtitle(), {.tone = Colors::Tone::secondary}, this);
  compared->setObjectName("since");
  // The ticker calls back to re-read subtitle() from since_, so the label is recomputed while the
  // sheet is up rather than fixed at construction.
  new ShownTicker(this, [this, compared] { compared->setText(subtitle()); });
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Metrics::spacingHairline);
  texts->addWidget(title);
  texts->addWidget(compared);
  auto* done = new QPushButton(LensTexts::done(), this);
  done->setDefault(true);
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(Metrics::dialogEdge, Metrics::dialogEdge, Metrics::dialogEdge, Metrics::dialogEdge);
  header->addLayout(texts);
  header->addStretch(1);
  header->addWidget(done, 0, Qt::AlignTop);

  list_ = new QListView(this);
  list_->setObjectName("changes");
  // This must follow the filling of rows_ above, because the model keeps a reference to it;
  // parented to the list, the model goes when the list does.
  list_->setModel(new ChangesModel(rows_, list_));
  list_->setItemDelegate(new ChangeDelegate(list_));
  list_->setUniformItemSizes(true);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->setFrameShape(QFrame::NoFrame);
  connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
  connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = list_->indexAt(at);
    if (!index.isValid()) return;
    QMenu* menu = rowMenu(index.row(), this);
    // The menu's parent is the sheet, so without this each right-click would leave one behind
    // until the sheet closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list_->viewport()->mapToGlobal(at));
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(header);
  column->addWidget(list_, 1);
}

QString ChangesSheet::subtitle() const { return LensTexts::changesSubtitle(since_); }

void ChangesSheet::openRow(int row) {
  // Rejects the -1 of an invalid index as well as rows beyond the list.
  if (row < 0 || row >= static_cast<int>(changes_.size())) return;
  const std::string path = changes_[row].path;
  // With no callback the sheet still closes.
  if (open_) open_(path);
  accept();
}

void ChangesSheet::revealRow(int row) {
  if (row < 0 || row >= static_cast<int>(changes_.size())) return;
  // Unlike openRow, this does not accept the dialog.
  Reveal::inFileManager(changes_[row].path);
}

// The caller owns the returned menu. Its actions use the sheet as their context, so Qt drops them
// if the sheet is destroyed first.
QMenu* ChangesSheet::rowMenu(int row, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->addAction(LensTexts::showInLens(), this, [this, row] { openRow(row); });
  menu->addAction(Reveal::entryTitle(), this, [this, row] { revealRow(row); });
  return menu;
}

}  // namespace orvane::screens
