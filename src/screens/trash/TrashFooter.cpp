/*
 * Builds the Trash footer once and afterwards only updates it. The constructor makes one stacked
 * page per status, beside a selection area and the "Empty Trash" button. refresh reads the
 * TrashModel, picks the status, shows that page, fills every page's text and sets which buttons
 * are visible or enabled. Buttons only call the matching Actions callback and change nothing here
 * themselves, so refresh has to be called again after the model changes.
 */
#include "screens/trash/TrashFooter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/Metrics.h"
#include "ui/design/PlainText.h"
#include "ui/design/SymbolLabel.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

namespace {

using TrashTexts::Status;

constexpr int progressWidth = 140;  // the bar beside what the run does

// Progress and totals stay on one line; the texts that carry a message next to a remedy may wrap
// to two lines.
constexpr TextOptions oneLine{.style = TextStyle::callout, .tone = Colors::Tone::secondary};
constexpr TextOptions twoLines{.style = TextStyle::callout, .tone = Colors::Tone::secondary, .wrap = true, .maxLines = 2};

// The page's row has no margins of its own, so the footer's outer row alone sets the edge and the
// pages sit flush inside it.
QHBoxLayout* flatRow(QWidget* page) {
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(Metrics::spacingMedium);
  return row;
}

// A message as TrashTexts::message words it: each name written out, what rm said, when even the
// administrator's delete stopped, in its own lines.
QString text(const std::optional<std::string>& message) { return message ? shownLines(*message) : QString(); }

}  // namespace

TrashFooter::TrashFooter(const TrashModel& trash, Actions actions, QWidget* parent)
    : Band({.fill = Band::Fill::window, .divider = Band::Edge::top}, parent), trash_(trash), actions_(std::move(actions)), pages_(new QStackedWidget(this)) {
  setObjectName("trashFooter");
  // Pages are added in the order of the Status values because refresh shows the page whose index
  // equals the status; a different order here would show the wrong page.
  for (Status status : {Status::progress, Status::blocked, Status::needsAdmin, Status::message, Status::totals,
                        Status::nothing})
    pages_->addWidget(page(status));

  // The selection label and its two buttons share one widget so refresh can hide all three at once
  // when nothing is selected.
  selectionArea_ = new QWidget(this);
  auto* chosen = flatRow(selectionArea_);
  chosen->setSpacing(Metrics::spacingRegular);
  selection_ = new QLabel(selectionArea_);
  selection_->setObjectName("selection");
  putBack_ = new QPushButton(TrashTexts::putBack(), selectionArea_);
  delete_ = new QPushButton(TrashTexts::deleteButton(), selectionArea_);
  connect(putBack_, &QPushButton::clicked, this, [this] { actions_.putBack(); });
  connect(delete_, &QPushButton::clicked, this, [this] { actions_.remove(); });
  chosen->addWidget(selection_);
  chosen->addWidget(putBack_);
  chosen->addWidget(delete_);

  empty_ = new QPushButton(TrashTexts::emptyButton(), this);
  empty_->setObjectName("emptyTrash");
  empty_->setDefault(true);
  empty_->setMinimumHeight(Metrics::buttonHeight);
  connect(empty_, &QPushButton::clicked, this, [this] { actions_.empty(); });

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Metrics::footerEdge, Metrics::footerEdge, Metrics::footerEdge, Metrics::footerEdge);
  row->setSpacing(Metrics::spacingRegular);
  // Only the pages stretch, which keeps the selection area and "Empty Trash" at the right end.
  row->addWidget(pages_, 1);
  row->addWidget(selectionArea_);
  row->addWidget(empty_);
  // Filled at once so the footer never shows its blank pages before the owner's first refresh.
  refresh();
}

// Called once per status from the constructor, so each label and button member is set exactly
// once; statuses without a widget leave their members null.
QWidget* TrashFooter::page(Status status) {
  auto* page = new QWidget(pages_);
  auto* row = flatRow(page);
  const QColor orange = Colors::orange();
  switch (status) {
    case Status::progress: {
      progress_ = new QProgressBar(page);
      progress_->setFixedWidth(progressWidth);
      progress_->setTextVisible(false);
      row->addWidget(progress_);
      progressText_ = textLabel(QString(), oneLine, page);
      row->addWidget(progressText_, 1);
      break;
    }
    case Status::blocked: {
      row->addWidget(symbolLabel("lock.fill", Metrics::symbolInline, orange, page));
      blockedText_ = textLabel(QString(), twoLines, page);
      row->addWidget(blockedText_, 1);
      wholeTrash_ = new QPushButton(TrashTexts::wholeButton(), page);
      connect(wholeTrash_, &QPushButton::clicked, this, [this] { actions_.emptyWholeTrash(); });
      row->addWidget(wholeTrash_);
      auto* allow = new QPushButton(TrashTexts::protectedHelp(), page);
      allow->setObjectName("protectedHelp");
      allow->setToolTip(TrashTexts::protectedHelpTip());
      connect(allow, &QPushButton::clicked, this, [this] { actions_.allowInSettings(); });
      row->addWidget(allow);
      break;
    }
    case Status::needsAdmin: {
      row->addWidget(symbolLabel("exclamationmark.triangle.fill", Metrics::symbolInline, orange, page));
      adminText_ = textLabel(QString(), twoLines, page);
      row->addWidget(adminText_, 1);
      password_ = new QPushButton(TrashTexts::deleteWithPassword(), page);
      connect(password_, &QPushButton::clicked, this, [this] { actions_.deleteWithPassword(); });
      row->addWidget(password_);
      break;
    }
    case Status::message:
      messageText_ = textLabel(QString(), twoLines, page);
      row->addWidget(messageText_, 1);
      break;
    case Status::totals:
      totalsText_ = textLabel(QString(), oneLine, page);
      row->addWidget(totalsText_, 1);
      break;
    // The nothing page holds only a stretch, so no status text is shown.
    case Status::nothing: row->addStretch(1); break;
  }
  return page;
}

void TrashFooter::refresh() {
  // Worked out once: the same message fills the blocked, admin and message pages, and whether
  // there is one also decides the status.
  const std::optional<std::string> message = TrashTexts::message(trash_);
  status_ = TrashTexts::statusOf({.busy = trash_.busy(),
                                  .blocked = !trash_.blocked().empty(),
                                  .needsAdmin = !trash_.needsAdmin().empty(),
                                  .message = message.has_value(),
                                  .loaded = trash_.loaded()});
  // The page index is the status's value, which relies on the order the pages were added.
  pages_->setCurrentIndex(static_cast<int>(status_));
  // The range is at least 0 to 1, since QProgressBar shows a busy animation for a 0 to 0 range;
  // the value is clamped to the same maximum so it never overruns the bar.
  progress_->setRange(0, std::max(trash_.progressTotal(), 1));
  progress_->setValue(std::min(trash_.progress(), std::max(trash_.progressTotal(), 1)));
  progressText_->setText(
      TrashTexts::progressText(trash_.run(), trash_.progress(), trash_.progressTotal(), trash_.runItems()));
  // Every page's text is set on each refresh, whether shown or not, so statusText and a later
  // switch of page both read figures from this refresh.
  blockedText_->setText(text(message));
  adminText_->setText(text(message));
  messageText_->setText(text(message));
  totalsText_->setText(TrashTexts::totalsLine(trash_.items().size(), trash_.total(), trash_.sizing()));

  // With no selection the selection area disappears entirely rather than showing a zero count.
  selectionArea_->setVisible(trash_.selectedCount() > 0);
  selection_->setText(TrashTexts::selectionSummary(trash_.selectedCount(), trash_.selectedFreeable()));
  // Emptying the whole Trash is Orvane's own delete again: where no password can be asked for, it
  // would only end where this did.
  wholeTrash_->setVisible(!trash_.adminCommand());
  // "Empty Trash" needs at least one item and no running operation; the whole footer is disabled
  // while busy too.
  empty_->setEnabled(!trash_.items().empty() && !trash_.busy());
  setEnabled(!trash_.busy());
}

// Reads back the label of the page refresh last chose, so it matches what is on screen; the
// nothing status has no text.
QString TrashFooter::statusText() const {
  switch (status_) {
    case Status::progress: return progressText_->text();
    case Status::blocked: return blockedText_->text();
    case Status::needsAdmin: return adminText_->text();
    case Status::message: return messageText_->text();
    case Status::totals: return totalsText_->text();
    case Status::nothing: return {};
  }
  // Reached only for a value outside the enumeration.
  return {};
}

}  // namespace orvane::screens
