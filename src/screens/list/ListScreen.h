#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/Model.h"
#include "screens/list/ListLayout.h"
#include "screens/list/ListModel.h"
#include "screens/list/Selection.h"
#include "sources/Pane.h"

class QIcon;
class QMenu;
class QMessageBox;
class QPushButton;
class QTreeView;
class QVBoxLayout;

namespace orvane {
class ActionFooter;
class CleanupList;
class ScreenHeader;
class ShownTicker;
struct Source;
struct ScreenContext;
}  // namespace orvane

namespace orvane::screens {

// The one screen every cleanup list of the table of sources is shown through: the groups
// of one pane as expandable rows under a header that says how much can be freed, a footer with the
// selection and the screen's action, and a confirmation before anything is removed. It owns no
// data: groups, items and their selection live in the pane; the screen reads them, writes
// selection flags and calls the pane's load and perform, nothing else.
class ListScreen : public QWidget {
 public:
  struct Fields {
    CleanupList* pane = nullptr;
    std::string title;
    std::string blurb;
    std::string icon;
    std::string actionLabel;
    std::optional<Pane> screen;  // which cleanup list, for what its action does
    bool junk = false;
    std::function<void()> onChange;  // after a removal started here has finished
    QWidget* controls = nullptr;     // shown above the header (the project-roots bar)
  };
  static Fields fieldsFor(const Source& row, CleanupList* pane, std::function<void()> onChange);

  explicit ListScreen(Fields fields, QWidget* parent = nullptr);

  // One action on one item (its own removal or an extra action), to be confirmed: the item as the
  // road takes it, its action the one chosen.
  struct Single {
    OrvItem item;
    std::string label;
    bool extra = false;  // one of the row's further actions, not its own removal
  };

  // What the user can do, as the widgets do it.
  void toggleItem(int group, int item, bool shift);
  void toggleGroup(int group);
  void toggleAll();
  void askSelection();
  void ask(const OrvItem& item, const OrvAction& action, const std::string& label);
  void scan();
  // The context menu of an item row: reveal and copy its path when it has one, its extra actions,
  // and its own removal; every entry that acts goes through the confirmation.
  QMenu* contextMenu(const OrvItem& item);

  // What the screen shows, for tests.
  ListLayout layout() const { return layout_; }
  ScreenHeader* header() const { return header_; }
  QPushButton* rescanButton() const { return rescan_; }
  QWidget* content() const { return content_; }
  QTreeView* tree() const { return tree_; }
  ListModel* model() const { return model_; }
  ActionFooter* footer() const { return footer_; }
  ShownTicker* timeTicker() const { return times_; }
  QWidget* footerLeading() const { return leading_; }
  QMessageBox* confirmation() const;
  const std::optional<Single>& single() const { return single_; }
  const std::optional<Selection::Anchor>& anchor() const { return anchor_; }
  bool groupExpanded(int group) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  void observe();
  void paneChanged(const std::string& property);
  void rebuildRows();
  void watchGroups();
  void groupChanged(const OrvGroup* group);
  void applyExpansion();
  void openOrClose(int group);
  void refresh();
  QString caption(const Selection::Summary& summary) const;
  void tellTimesAgain();
  void showContent(ListLayout::Content content);
  void rebuildFooter(const Selection::Summary& summary);
  QWidget* footerLeadingWidget(bool allSelected);
  void openConfirmation();
  void performConfirmed();
  void showContextMenu(const QPoint& at);

 public:
  // A row as the list knows it across a reload: its kind, its group's id and its item's id.
  struct RowKey {
    ListModel::Kind kind = ListModel::Kind::group;
    std::string group;
    std::string item;
  };

 private:
  // A row the view keeps in place across a reload, and how far down the view it stands.
  struct Anchor {
    RowKey row;
    int top = 0;
  };
  std::optional<Anchor> viewAnchor() const;
  void restoreAnchor(const std::optional<Anchor>& anchor);

  Fields fields_;
  Signal::Connection paneObserver_;
  std::vector<Signal::Connection> groupObservers_;
  std::optional<Single> single_;
  // The items the open question names, fixed as it was asked: a reload while it is open (another
  // program changed what the list holds) adds nothing to what a confirmation runs.
  std::vector<OrvItem> asked_;
  std::optional<Selection::Anchor> anchor_;
  std::map<std::string, bool> expanded_;  // the user's own choice per group id
  bool applyingExpansion_ = false;
  bool appeared_ = false;
  ListLayout layout_;
  std::optional<ListLayout::Content> shown_;
  QString shownAllClear_;

  QVBoxLayout* column_ = nullptr;
  ScreenHeader* header_ = nullptr;
  QPushButton* rescan_ = nullptr;
  QVBoxLayout* contentHost_ = nullptr;
  QWidget* content_ = nullptr;  // the skeleton or an empty state; the tree when the list shows
  QTreeView* tree_ = nullptr;
  ListModel* model_ = nullptr;
  ShownTicker* times_ = nullptr;
  ActionFooter* footer_ = nullptr;
  QWidget* leading_ = nullptr;
  QPointer<QMessageBox> confirm_;
};

// A symbol in a button's text colour, so it reads in both appearances.

// The factory of every cleanup list pane.
QWidget* makeListScreen(const ScreenContext& context, QWidget* parent);

}  // namespace orvane::screens
