#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/LensModel.h"
#include "platform/Paths.h"
#include "ui/Coalesced.h"

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orvane {
struct ScreenContext;
}  // namespace orvane

namespace orvane::screens {

class ChangesSheet;
class LensList;
class TreemapView;

// Darur Adur: scans a folder or the whole disk with live progress, then browses the tree as a
// list beside a treemap, shows what changed since the previous scan of the same folder, and moves
// the selection to the Trash. Everything it shows comes from the window's LensModel, which
// outlives the screen; the screen keeps only its confirmation and its Shift-click anchor.
class LensView : public QWidget {
 public:
  enum class Face { start, progress, browser };

  // `home` is the home folder the scanned tree lies in (the services' home).
  LensView(LensModel& model, std::function<void()> onChange, std::string home = platform::homeDir(),
           QWidget* parent = nullptr);
  ~LensView() override;

  Face face() const;
  LensModel& model() const { return model_; }
  std::optional<int> anchor() const { return anchor_; }

  // The scan targets.
  void scanHome();
  void scanDisk();
  void chooseFolder();

  // A row's checkbox changed to `on`: with Shift held, every row from the anchor takes it too.
  void setSelected(bool on, int index, const std::vector<NodePtr>& items, bool shift);
  void selectAll(bool on);  // the rows of the folder shown
  void openFolder(const NodePtr& folder);
  // The row menu's entries, in order ("Open" for folders, "Reveal in …", the move entry).
  std::vector<QString> rowMenuEntries(int item) const;
  void moveRow(int item);   // the row menu's move entry
  void askToMove();         // the confirmation of a move of the whole selection
  void showChanges();       // "What changed?"

  // Parts, for tests and the benchmark.
  QMessageBox* confirmation() const;
  ChangesSheet* changesSheet() const;
  LensList* list() const { return list_; }
  TreemapView* treemap() const { return treemap_; }
  std::vector<QAbstractButton*> crumbs() const;
  QToolButton* backButton() const { return back_; }
  QLabel* summaryLabel() const { return summary_; }
  QWidget* banner() const { return banner_; }
  QLabel* bannerLabel() const { return bannerText_; }
  QLabel* footerLabel() const { return selectionLine_; }
  QLabel* messageLabel() const { return message_; }
  QPushButton* moveButton() const { return move_; }
  QLabel* progressBytes() const { return progressBytes_; }
  QLabel* progressLine() const { return progressLine_; }
  void setRealSpace(bool on);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildStart();
  QWidget* buildProgress();
  QWidget* buildBrowser();
  QWidget* buildBreadcrumbBar();
  QWidget* buildBanner();
  QWidget* buildFooter();
  QPushButton* scanMenuButton(QWidget* parent);

  void observe(const std::string& property);
  void refresh();
  void refreshProgress();
  void refreshBrowser();
  void refreshCrumbs(const NodePtr& folder);
  void refreshBanner();
  void tellTimesAgain();
  void refreshFooter();
  void refreshSelection();
  void openChangesSheet();
  void toggleFromList(bool on, int index);
  void showRowMenu(int item, QPoint global);

  LensModel& model_;
  std::function<void()> onChange_;
  std::string home_;
  std::optional<int> anchor_;
  Signal::Connection observer_;
  // A scan's end changes several fields in a row; the screen is rebuilt once for all of them.
  Coalesced refreshSoon_{this, [this] { refresh(); }};
  // What the browser shows, to tell a new folder (which clears the anchor) from a redraw.
  NodePtr shownFolder_;
  bool shownRealSpace_ = false;
  long shownRev_ = -1;

  QStackedWidget* faces_ = nullptr;
  QWidget* start_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* browser_ = nullptr;
  std::vector<QPushButton*> scanButtons_;
  QLabel* progressBytes_ = nullptr;
  QLabel* progressLine_ = nullptr;
  QLabel* progressPath_ = nullptr;
  QToolButton* back_ = nullptr;
  QWidget* crumbRow_ = nullptr;
  QHBoxLayout* crumbLayout_ = nullptr;
  QButtonGroup* measureGroup_ = nullptr;
  QLabel* summary_ = nullptr;
  QWidget* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  LensList* list_ = nullptr;
  TreemapView* treemap_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* selectionLine_ = nullptr;
  QPushButton* move_ = nullptr;
  QPointer<QMessageBox> confirmation_;
  QPointer<ChangesSheet> sheet_;
};

// The factory the main window's screen table calls for the Darur Adur pane.
QWidget* makeLensScreen(const ScreenContext& context, QWidget* parent);

}  // namespace orvane::screens
