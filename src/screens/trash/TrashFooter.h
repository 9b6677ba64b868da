#pragma once

#include <functional>

#include "ui/design/Band.h"

#include "ui/TrashModel.h"
#include "screens/trash/TrashTexts.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace orvane::screens {

// The Trash screen's bottom band: the status of the last operation with its remedy, the
// selection with "Put Back" and "Delete", and "Empty Trash". Disabled as a whole while a
// deletion runs, which leaves its progress bar to look at.
class TrashFooter : public Band {
 public:
  struct Actions {
    std::function<void()> putBack;           // the selected items
    std::function<void()> remove;            // asks to delete the selected items
    std::function<void()> empty;             // asks to empty the Trash
    std::function<void()> emptyWholeTrash;   // asks to empty it whole, records left without items too
    std::function<void()> deleteWithPassword;
    std::function<void()> allowInSettings;
  };

  TrashFooter(const TrashModel& trash, Actions actions, QWidget* parent = nullptr);

  void refresh();

  TrashTexts::Status status() const { return status_; }
  QString statusText() const;  // the text of the status shown
  QLabel* selectionLabel() const { return selection_; }
  QPushButton* emptyButton() const { return empty_; }
  QPushButton* putBackButton() const { return putBack_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* passwordButton() const { return password_; }
  QPushButton* wholeTrashButton() const { return wholeTrash_; }

 private:
  QWidget* page(TrashTexts::Status status);

  const TrashModel& trash_;
  Actions actions_;
  TrashTexts::Status status_ = TrashTexts::Status::nothing;
  QStackedWidget* pages_;
  QProgressBar* progress_ = nullptr;
  QLabel* progressText_ = nullptr;
  QLabel* blockedText_ = nullptr;
  QLabel* adminText_ = nullptr;
  QLabel* messageText_ = nullptr;
  QLabel* totalsText_ = nullptr;
  QPushButton* wholeTrash_ = nullptr;
  QPushButton* password_ = nullptr;
  QWidget* selectionArea_ = nullptr;
  QLabel* selection_ = nullptr;
  QPushButton* putBack_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* empty_ = nullptr;
};

}  // namespace orvane::screens
