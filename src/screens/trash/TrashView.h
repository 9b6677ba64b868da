#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "ui/TrashModel.h"
#include "ui/AccessProbe.h"
#include "ui/Coalesced.h"
#include "screens/trash/TrashTexts.h"

class QCheckBox;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orvane {
class EmptyState;
class ScreenHeader;
class SkeletonRows;
struct ScreenContext;
}  // namespace orvane

namespace orvane::screens {

class TrashFooter;
class TrashList;

// The Trash screen: every Trash folder's items with where each came from, when it was deleted
// and what deleting it frees; search, a 30-day filter and a sort; put back, delete, empty. It
// owns only a pending confirmation and the Shift-click anchor: the rest is the window's TrashModel.
class TrashView : public QWidget {
 public:
  // What a confirmation is about; its identity tells one pending confirmation from another.
  struct Confirm {
    enum class Kind { remove, empty, emptyWholeTrash };
    Kind kind = Kind::remove;
    std::vector<TrashItem> items;  // remove only
    // In place of `items`: the selection as the model shares it, which may be every item; for
    // empty and emptyWholeTrash, every item listed when it was asked.
    TrashModel::Items chosen;
    std::string identity() const;  // "delete", "empty", "emptyWholeTrash"
    std::size_t count() const { return chosen ? chosen->size() : items.size(); }
  };
  enum class Content { denied, loading, empty, list };

  // `probe` says why the Trash folder can't be listed when the model finds it can't (the access
  // probe when empty).
  TrashView(TrashModel& model, std::function<void()> onChange,
            std::function<std::optional<AccessProblem>()> probe = {}, QWidget* parent = nullptr);
  ~TrashView() override;

  Content content() const;
  std::optional<int> anchor() const { return anchor_; }

  std::vector<TrashItem> targets(const TrashItem& item) const;  // what a row's menu acts on
  void selectVisible(bool on);
  // A row's checkbox changed to `on`: with Shift held, every row from the anchor takes it too.
  void setSelected(bool on, int row, bool shift);
  void ask(Confirm confirm);  // opens the confirmation
  // The row menu's entries, and whether each is enabled.
  std::vector<std::pair<QString, bool>> rowMenuEntries(const TrashItem& item) const;
  void putBackRow(const TrashItem& item);
  void deleteRow(const TrashItem& item);
  void refreshNow();

  QMessageBox* confirmation() const;
  std::optional<Confirm> pending() const { return confirm_; }
  TrashList* list() const { return list_; }
  TrashFooter* footer() const { return footer_; }
  ScreenHeader* header() const { return header_; }
  QString caption() const;
  QToolButton* refreshButton() const { return refresh_; }
  QLineEdit* searchField() const { return search_; }
  QCheckBox* olderOnlyBox() const { return olderOnly_; }
  QWidget* deniedState() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TrashModel::Items sharedTargets(const TrashItem& item) const;
  TrashTexts::Hiding hiding(const Confirm& confirm) const;
  QWidget* buildToolbarRow();
  QWidget* buildContent();
  void observe(const std::string& property);
  void refresh();
  void reloadRows();
  void confirmed(Confirm confirm);
  void showRowMenu(const TrashItem& item, QPoint global);
  void showAccessAdvice();
  EmptyState* makeDenied(std::optional<AccessProblem> problem);
  void showDenied();

  TrashModel& model_;
  std::function<void()> onChange_;
  std::function<std::optional<AccessProblem>()> probe_;
  std::optional<Confirm> confirm_;
  std::optional<int> anchor_;
  Signal::Connection observer_;
  // Measuring publishes a change per folder in each batch; the screen redraws once per batch.
  Coalesced refreshSoon_{this, [this] { refresh(); }};
  bool listStale_ = true;
  bool selectionStale_ = true;

  QLineEdit* search_ = nullptr;
  QCheckBox* olderOnly_ = nullptr;
  QPushButton* sortButton_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QStackedWidget* content_ = nullptr;
  EmptyState* denied_ = nullptr;
  std::optional<AccessProblem> deniedProblem_;  // what the denied state says
  std::string deniedWhy_;                        // and the model's deniedWhy it said it with
  SkeletonRows* skeleton_ = nullptr;
  EmptyState* empty_ = nullptr;
  QWidget* listPage_ = nullptr;
  ScreenHeader* header_ = nullptr;
  TrashList* list_ = nullptr;
  TrashFooter* footer_ = nullptr;
  QPointer<QMessageBox> confirmation_;
};

QWidget* makeTrashScreen(const ScreenContext& context, QWidget* parent);

}  // namespace orvane::screens
