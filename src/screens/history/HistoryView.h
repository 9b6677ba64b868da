#pragma once

#include <cstdint>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "core/LifeToken.h"
#include "core/Signal.h"
#include "ui/ScreenContext.h"
#include "ui/Services.h"

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orvane {
class EmptyState;
}

namespace orvane::screens {

class HistoryModel;

// Everything Orvane removed, read from the history file (the samples in demonstration mode),
// grouped by day with the newest first, with a total under the list and a way to clear it. The
// screen writes nothing but through History::clear, and never watches the file: it reads it again,
// off the window's thread, when shown, on Refresh, and after every removal Orvane announces (each
// road records its history before announcing, so a Put Back on the Trash screen shows here while
// this screen stays open).
class HistoryView : public QWidget {
 public:
  // Its entries come from the services and its Clear goes to them.
  explicit HistoryView(std::shared_ptr<const Services> services = Services::real(), QWidget* parent = nullptr);

  void load();
  void askToClear();  // the confirmation; its "Clear" runs clear()
  void clear();

  HistoryModel* model() const { return model_; }
  QListView* list() const { return list_; }
  QLabel* summary() const { return summary_; }
  QPushButton* clearButton() const { return clearButton_; }
  QToolButton* refreshButton() const { return refresh_; }
  bool showsEmptyState() const;
  bool loading() const;  // a read is under way whose entries aren't shown yet
  QMessageBox* confirmation() const { return confirmation_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildBar();
  QWidget* buildList();
  QWidget* buildSummary(QWidget* parent);
  void showEntries();

  std::shared_ptr<const Services> services_;
  HistoryModel* model_;
  QStackedWidget* pages_ = nullptr;
  EmptyState* empty_ = nullptr;
  QListView* list_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QPointer<QMessageBox> confirmation_;
  bool shownOnce_ = false;
  std::uint64_t loads_ = 0;  // reads started, and Clears
  std::uint64_t shown_ = 0;  // of them, the one shown
  Connection removals_;
  LifeToken life_;  // last: it ends first, before what a read delivers to
};

QWidget* makeHistory(const ScreenContext& context, QWidget* parent);

}  // namespace orvane::screens
