#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include "core/CleanupList.h"
#include "screens/list/ListModel.h"
#include "screens/list/ListScreen.h"
#include "screens/list/ListTexts.h"
#include "screens/list/RowTexts.h"
#include "ui/Reveal.h"
#include "ui/Symbols.h"
#include "ui/design/ActionFooter.h"
#include "ui/design/Colors.h"
#include "ui/design/Confirm.h"
#include "ui/design/Fonts.h"
#include "ui/design/LinkButton.h"
#include "ui/design/Metrics.h"
#include "ui/design/SymbolLabel.h"
#include "ui/design/PlainText.h"
#include "ui/design/TextLabel.h"

namespace orvane::screens {

void ListScreen::toggleItem(int group, int item, bool shift) {
  if (group < 0 || item < 0) return;
  OrvGroup& target = *model_->groups()[group];
  if (item >= static_cast<int>(target.items().size())) return;
  const bool on = !target.items()[item].selected;
  anchor_ = Selection::applyRange(target, anchor_, item, on, shift);
}

void ListScreen::toggleGroup(int group) {
  if (group < 0) return;
  OrvGroup& target = *model_->groups()[group];
  Selection::setGroup(target, RowTexts::groupToggleTarget(RowTexts::groupCheck(target.items())));
}

void ListScreen::toggleAll() { Selection::toggleAll(model_->groups()); }

QMessageBox* ListScreen::confirmation() const { return confirm_; }

void ListScreen::askSelection() {
  single_.reset();
  openConfirmation();
}

void ListScreen::ask(const OrvItem& item, const OrvAction& action, const std::string& label) {
  OrvItem chosen = item;
  chosen.action = action;
  single_ = Single{std::move(chosen), label, label != ListTexts::removeLabel().toStdString()};
  openConfirmation();
}

void ListScreen::openConfirmation() {
  if (confirm_) confirm_->close();
  const CleanupList& pane = *fields_.pane;
  Confirmation question;
  // What the screen's own action does is no word on a further one (pruning Git LFS's cache is no
  // compacting): that one is told as the delete it is.
  const auto say = [&](const std::vector<OrvItem>& items, bool extra) {
    return ListTexts::confirmMessage(Selection::warnings(items), Selection::effects(items, pane.groups()),
                                     extra ? std::nullopt : ListTexts::ownEffect(fields_.screen));
  };
  if (single_) {
    asked_ = {single_->item};
    question.title = ListTexts::singleTitle(single_->label, single_->item.name);
    question.message = say(asked_, single_->extra);
    question.destructive = QString::fromStdString(single_->label);
  } else {
    asked_ = pane.selectedItems();
    question.title = ListTexts::selectionTitle(fields_.actionLabel, static_cast<int>(asked_.size()),
                                               freeableTotal(asked_));
    question.message = say(asked_, false);
    question.destructive = QString::fromStdString(fields_.actionLabel);
  }
  confirm_ = confirm(this, question, [this] { performConfirmed(); }, [this] {
    single_.reset();
    asked_.clear();
  });
}

// The items are those the question named when it was asked, each as it was listed then: what
// another program added to the list while the question was open (something moved to the Trash)
// waits for the next question, and a reload's fresh copy of a named item changes nothing of it.
// The completion is the window's refresh alone: it may run after this screen has gone. An action
// chosen from a row's menu is a removal like the footer's, whichever of the row's actions it is:
// counted, recorded and worded the same.
void ListScreen::performConfirmed() {
  CleanupList& pane = *fields_.pane;
  pane.perform(std::exchange(asked_, {}), std::nullopt, fields_.onChange);
  single_.reset();
}

namespace {

// The footer leads with the last run's result, once it has ended, instead of Select All.
bool resultShown(const CleanupList& pane) { return pane.message() && !pane.busy(); }

}  // namespace

void ListScreen::rebuildFooter(const Selection::Summary& summary) {
  if (footer_) {
    // Hidden at once so its Return shortcut stops; deleted later, as the click that led here may
    // still be running inside it.
    footer_->hide();
    footer_->deleteLater();
    footer_ = nullptr;
    leading_ = nullptr;
  }
  if (!layout_.footer) return;
  const CleanupList& pane = *fields_.pane;
  leading_ = footerLeadingWidget(summary.allSelected());
  footer_ = new ActionFooter({.selectedCount = summary.selected,
                              .selectedBytes = summary.selectedBytes,
                              .actionTitle = QString::fromStdString(fields_.actionLabel),
                              .disabled = pane.busy() || pane.loading(),
                              .action = [this] { askSelection(); },
                              .leading = leading_,
                              .leadingFills = resultShown(pane)},
                             this);
  footer_->setObjectName("footer");
  column_->addWidget(footer_);
}

QWidget* ListScreen::footerLeadingWidget(bool allSelected) {
  const CleanupList& pane = *fields_.pane;
  if (resultShown(pane)) {
    auto* box = new QWidget;
    box->setObjectName("result");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::spacingSmall);
    const std::string symbol = ListTexts::resultSymbol(*pane.message());
    auto* icon = symbolLabel(symbol, Metrics::symbolInline, Colors::secondary, box);
    row->addWidget(icon, 0, Qt::AlignTop);
    // The model words it as it shows (CleanupList::message): a name's line break written out, a
    // tool's lines as lines.
    auto* text = textLabel(shownLines(*pane.message()),
                           {.style = TextStyle::callout, .tone = Colors::Tone::secondary, .wrap = true, .maxLines = 2}, box);
    text->setObjectName("message");
    row->addWidget(text, 1);
    return box;
  }
  auto* link = linkButton(ListTexts::selectAllTitle(allSelected), {}, nullptr);
  link->setObjectName("selectAll");
  connect(link, &QPushButton::clicked, this, [this] { toggleAll(); });
  return link;
}

QMenu* ListScreen::contextMenu(const OrvItem& item) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (item.revealPath) {
    const std::string path = *item.revealPath;
    menu->addAction(Reveal::entryTitle(), [path] { Reveal::inFileManager(path); });
    menu->addAction(ListTexts::copyPath(), [path] { QApplication::clipboard()->setText(QString::fromStdString(path)); });
    menu->addSeparator();
  }
  for (const auto& extra : item.extra)
    menu->addAction(buttonText(QString::fromStdString(extra.label)), this, [this, item, extra] { ask(item, extra.action, extra.label); });
  menu->addAction(ListTexts::removeItem(), this, [this, item] { ask(item, item.action, ListTexts::removeLabel().toStdString()); });
  return menu;
}

void ListScreen::showContextMenu(const QPoint& at) {
  if (const OrvItem* item = model_->item(tree_->indexAt(at))) contextMenu(*item)->popup(tree_->viewport()->mapToGlobal(at));
}

}  // namespace orvane::screens
