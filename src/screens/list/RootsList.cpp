/*
 * Lists every root of a RootsBar in a dialog and removes the selected ones through the bar. Remove
 * calls RootsBar::remove, which stores the change and rebuilds its chips; the rebuild calls
 * refresh here, which resets the model to the bar's roots and recomputes whether Remove is
 * enabled.
 */
#include "screens/list/RootsList.h"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Paths.h"
#include "screens/list/RootsBar.h"
#include "screens/list/RootsTexts.h"
#include "ui/design/PlainText.h"

namespace orvane::screens {

// The roots as rows: the chip's label, the full path as tooltip and under Qt::UserRole.
class RootsModel : public QAbstractListModel {
 public:
  RootsModel(std::string home, QObject* parent) : QAbstractListModel(parent), home_(std::move(home)) {}

  void setRoots(std::vector<std::string> roots) {
    beginResetModel();
    roots_ = std::move(roots);
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(roots_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::string& root = roots_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return RootsTexts::chipLabel(root, home_);
    if (role == Qt::ToolTipRole) return shownName(root);
    // The full path, which selectedRoots reads back; the displayed label may be shortened.
    if (role == Qt::UserRole) return QString::fromStdString(root);
    return {};
  }

 private:
  std::string home_;
  std::vector<std::string> roots_;
};

RootsList::RootsList(RootsBar* bar)
    : QDialog(bar), bar_(bar), model_(new RootsModel(platform::homeDir(), this)), view_(new QListView(this)),
      remove_(new QPushButton("Remove", this)) {
  setObjectName("rootsList");
  setWindowTitle("Project Folders");
  setWindowModality(Qt::WindowModal);
  constexpr int width = 520, height = 420;  // as it first opens
  resize(width, height);
  view_->setModel(model_);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setUniformItemSizes(true);  // the view then measures one row, not ten thousand
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
  remove_->setObjectName("removeRoots");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->addButton(remove_, QDialogButtonBox::DestructiveRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(remove_, &QPushButton::clicked, this, [this] { bar_->remove(selectedRoots()); });
  auto* column = new QVBoxLayout(this);
  column->addWidget(view_, 1);
  column->addWidget(buttons);
  refresh();
}

void RootsList::refresh() {
  model_->setRoots(bar_->roots());
  // Resetting the model clears the view's selection without emitting selectionChanged, so the
  // button is updated here by hand.
  selectionChanged();
}

std::set<std::string> RootsList::selectedRoots() const {
  std::set<std::string> chosen;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows())
    chosen.insert(index.data(Qt::UserRole).toString().toStdString());
  return chosen;
}

void RootsList::selectionChanged() {
  const std::size_t chosen = static_cast<std::size_t>(view_->selectionModel()->selectedRows().size());
  // Remove needs at least one selected row and fewer than all: with 3 roots, selecting all 3
  // disables it, as the bar refuses to remove every root.
  remove_->setEnabled(chosen > 0 && chosen < bar_->roots().size());
}

}  // namespace orvane::screens
