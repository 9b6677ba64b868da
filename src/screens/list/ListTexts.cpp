/*
 * Words the texts the list screen shows: the header's value and caption, the confirmation titles
 * and messages, the all-clear message, the result symbol and the fixed button labels.
 * confirmMessage puts its sentences in a fixed order, Trash deletions first, then items moved to
 * the Trash, then deletions, and each is told whether it stands alone. It puts up to six warnings
 * before them.
 */
#include "screens/list/ListTexts.h"

#include <algorithm>

#include "core/CleanupList.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "ui/Counted.h"
#include "ui/design/PlainText.h"

namespace orvane::screens::ListTexts {

namespace {

QString sized(ByteCount bytes) { return QString::fromStdString(byteFormatter(bytes)); }

}  // namespace

QString caption(const CaptionInput& input) {
  if (input.busy) {
    // Keeps the total from falling below the progress: a progress of 5 with a total of 3 reads "5
    // of 5 done".
    const int of = std::max(input.progress, input.progressTotal);
    return QString("Working… %1 of %2 done").arg(input.progress).arg(of);
  }
  if (input.loaded) {
    // A loaded junk list reads, for example, "can be freed · 12 items · scanned in 1.3 s".
    return QString(input.junk ? "can be freed" : "in total") + " · " + countedText(input.itemCount, "item", "items") +
           " · scanned in " + QString::asprintf("%.1f", input.scanTime) + " s";
  }
  // Shown while a scan runs over a pane that has a cached entry: the last size, count and age,
  // then "Updating…".
  if (input.cached) {
    return "Last time: " + sized(input.cached->bytes) + " in " + countedText(input.cached->items, "item", "items") +
           ", " + QString::fromStdString(ago(input.cached->date)) + ". Updating…";
  }
  return "Looking for things you can safely remove";
}

QString headerValue(bool loaded, ByteCount total) { return loaded ? sized(total) : QString("Scanning…"); }

QString singleTitle(const std::string& label, const std::string& itemName) {
  return QString::fromStdString(label) + ": " + shownName(itemName) + "?";
}

QString selectionTitle(const std::string& actionLabel, int count, ByteCount bytes) {
  return QString::fromStdString(actionLabel) + " " + plainCounted(count, "item", "items") + " (" + sized(bytes) + ")?";
}

namespace {

const QString rebuildable = "can be rebuilt, reinstalled or re-downloaded";
const QString warnedLost = "what's named above can't simply be rebuilt or re-downloaded";

// "1 item is", "3 items are": a count in a sentence, never grouped.
QString itemsAre(int count) { return plainCounted(count, "item", "items") + (count == 1 ? " is" : " are"); }

QString trashedSentence(int count, bool alone) {
  // Alone means no other sentence comes before or after it, so "It" or "They" need no count.
  if (alone) return count == 1 ? "It's moved to the Trash, where you can put it back."
                               : "They're moved to the Trash, where you can put them back.";
  return itemsAre(count) + " moved to the Trash, where you can put " + (count == 1 ? "it" : "them") + " back.";
}

// The deletes of a screen that deletes: with nothing else selected, the sentence stands alone.
QString deletedSentence(const Effects& effects, bool alone) {
  const int deleted = effects.warned + effects.rebuildable;
  if (alone) {
    if (effects.warned == 0) return "This can't be undone, but everything listed here " + rebuildable + ".";
    if (effects.rebuildable == 0) return "This can't be undone, and " + warnedLost + ".";
    return "This can't be undone: " + warnedLost + "; the rest " + rebuildable + ".";
  }
  // One deleted item reads "The other item is deleted for good"; three read "The other 3 items are
  // deleted for good".
  const QString other = (deleted == 1 ? QString("The other item is") : "The other " + itemsAre(deleted)) + " deleted for good";
  if (effects.warned == 0) return other + " and " + rebuildable + ".";
  if (effects.rebuildable == 0) return other + ", and " + warnedLost + ".";
  return other + ": " + warnedLost + "; the rest " + rebuildable + ".";
}

}  // namespace

std::optional<QString> ownEffect(std::optional<Pane> screen) {
  // Only git, worktrees and dedupe have their own wording; every other pane falls back to the
  // general deletion sentence.
  if (screen == Pane::git)
    return "Git packs the loose objects and deletes unreachable ones for good; this can't be undone.";
  // git worktree remove takes the folder and git's record of it; the branch and its commits are the
  // repository's and stay, so it can be checked out again.
  if (screen == Pane::worktrees)
    return "Each worktree's folder, with what was never committed in it, is deleted, and git's record of it; its "
           "branch and commits stay in the repository.";
  if (screen == Pane::dedupe)
    return "Nothing is deleted: each copy becomes a clone of the file it duplicates and stays where it is.";
  return std::nullopt;
}

QString confirmMessage(const std::vector<std::string>& warnings, const Effects& effects,
                       const std::optional<QString>& own) {
  QStringList sentences;
  if (effects.trashDeleted > 0)
    sentences << (effects.trashDeleted == 1 ? "The selected Trash item is deleted permanently."
                                            : "The selected Trash items are deleted permanently.");
  // Stands alone only when no Trash-deletion sentence comes before it and no deletions follow.
  if (effects.trashed > 0) sentences << trashedSentence(effects.trashed, sentences.isEmpty() && effects.warned + effects.rebuildable == 0);
  if (effects.warned + effects.rebuildable > 0)
    sentences << (own ? *own : deletedSentence(effects, sentences.isEmpty()));
  const QString closing = sentences.join(" ");
  if (warnings.empty()) return closing;
  // Nine warnings give six bullets and then "…and 3 more".
  constexpr std::size_t shown = 6;
  QString text = "Heads up:";
  for (std::size_t i = 0; i < warnings.size() && i < shown; ++i) text += "\n• " + shownName(warnings[i]);
  if (warnings.size() > shown) text += "\n• …and " + QString::number(warnings.size() - shown) + " more";
  // With no effect sentences, the warnings stand on their own.
  return closing.isEmpty() ? text : text + "\n\n" + closing;
}

QString allClearMessage(const std::optional<std::string>& note, const std::string& blurb) {
  // A pane's note, when it has one, replaces the whole default message, including the blurb.
  if (note) return shownName(*note);
  return "Nothing to clean here right now. " + QString::fromStdString(blurb);
}

std::string resultSymbol(const std::string& message) {
  // What was left alone didn't fail, but it didn't go either: it is looked at as what failed is.
  const bool stayed = message.find("failed") != std::string::npos || message.find("left alone") != std::string::npos;
  return stayed ? "exclamationmark.triangle" : "checkmark.circle";
}

QString selectAllTitle(bool allSelected) { return allSelected ? "Deselect All" : "Select All"; }

QString rescan() { return "Rescan"; }
QString scan() { return "Scan"; }
QString allClear() { return "All clear"; }
QString scanAgain() { return "Scan Again"; }
QString copyPath() { return "Copy Path"; }
QString removeItem() { return "Remove This Item"; }
QString removeLabel() { return "Remove"; }

QString advisorTitle() { return "Package manager advisor"; }
QString done() { return "Done"; }
QStringList advisorColumns() { return {"Project", "Package manager", "node_modules (real space)"}; }

}  // namespace orvane::screens::ListTexts
