#include "screens/trash/TrashTexts.h"

#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "providers/developer/ProviderKit.h"
#include "ui/design/PlainText.h"
#include "ui/AccessSettings.h"
#include "ui/Counted.h"
#include "ui/design/Confirm.h"

namespace orvane::screens::TrashTexts {

namespace {
QString bytes(ByteCount count) { return QString::fromStdString(byteFormatter(count)); }
QString items(std::size_t count) { return countedText(static_cast<long long>(count), "item", "items"); }
}  // namespace

QString caption(std::size_t count, bool sizing, const std::optional<std::string>& linked) {
  return "in the Trash · " + items(count) + (sizing ? " · measuring…" : "") +
         (linked ? " · " + shownName(*linked) : QString());
}

Chosen chosenOf(const std::vector<TrashItem>& items) {
  Chosen chosen{.count = items.size(), .name = items.size() == 1 ? items.front().name : ""};
  for (const auto& item : items) {
    chosen.bytes += item.freeable.value_or(0);
    chosen.measured = chosen.measured && item.freeable.has_value();
  }
  return chosen;
}

namespace {
// "5 GB", "at least 5 GB"; empty when nothing of it is measured yet.
QString sizeOf(const Chosen& chosen) {
  if (chosen.measured) return bytes(chosen.bytes);
  return chosen.bytes > 0 ? "at least " + bytes(chosen.bytes) : QString();
}
}  // namespace

namespace {
QString countOf(const Chosen& chosen) { return items(chosen.count); }
// The action of a question as its button or menu entry names it, without the ellipsis.
std::string actionOf(const QString& label) {
  return label.endsWith("…") ? label.chopped(1).toStdString() : label.toStdString();
}
}  // namespace

QString deleteTitle(const Chosen& chosen) {
  return confirmTitle(actionOf(deleteImmediately()), chosen.count == 1 ? shownName(chosen.name) : countOf(chosen),
                      sizeOf(chosen));
}

QString emptyTitle(const Chosen& chosen) {
  return confirmTitle(actionOf(emptyButton()), countOf(chosen), sizeOf(chosen));
}

QString deleteMessage(std::size_t count, const Hiding& hiding) {
  const auto many = static_cast<long long>(count);
  std::string hidden;
  if (hiding.hidden > 0) {
    const std::string by = hiding.search && hiding.olderOnly ? "the search and the 30-day filter"
                           : hiding.search                   ? "the search"
                           : hiding.olderOnly                ? "the 30-day filter"
                                                             : "";
    const auto shut = static_cast<long long>(hiding.hidden);
    const std::string who = count == 1 ? "It" : grouped(shut) + " of them";
    const std::string are = count == 1 ? "'s" : std::string(" ") + std::string(agreeing(shut, "is", "are"));
    const std::string isnt = count == 1 ? " isn't" : std::string(" ") + std::string(agreeing(shut, "isn't", "aren't"));
    hidden = by.empty() ? who + isnt + " shown in the list now." : who + are + " hidden by " + by + ".";
  }
  return QString::fromStdString(joinedSentences(
      {hidden, std::string(agreeing(many, "It's", "They're")) + " deleted permanently. This can't be undone."}));
}
namespace {
// "The item listed is", "The 3 items listed are".
std::string listedAre(std::size_t count) {
  return count == 1 ? "The item listed is" : "The " + counted(static_cast<long long>(count), "item", "items") + " listed are";
}
constexpr const char* sinceStays = "anything moved to the Trash since it was listed stays. This can't be undone.";
}  // namespace

QString emptyMessage(std::size_t count) {
  return QString::fromStdString(listedAre(count) + " deleted permanently; " + sinceStays);
}
QString deleteButton() { return "Delete"; }
QString emptyButton() { return "Empty Trash"; }

QString wholeTitle(const Chosen& chosen) {
  return confirmTitle(actionOf(wholeButton()), countOf(chosen), sizeOf(chosen));
}

QString wholeMessage(std::size_t count) {
  return QString::fromStdString(listedAre(count) + " deleted permanently from every Trash folder Orvane can reach, "
                                "also what the last deletion left; " + sinceStays);
}

QString wholeButton() { return "Empty Whole Trash…"; }

QString searchPlaceholder() { return "Search names or original location"; }
QString olderOnly() { return "Deleted 30+ days ago"; }
QString sortTitle(const std::string& sort) { return "Sort: " + QString::fromStdString(sort); }
QString refresh() { return "Refresh"; }

QString emptyStateTitle() { return "Trash is empty"; }

QString emptyStateMessage() {
  return QString::fromStdString("Items you move to the Trash, in " + platform::facilityNames().finder +
                                " or any other app, show up here with where they came from and how much space "
                                "they take.");
}

QString deniedTitle() { return accessMissing(); }

// Linux has no privacy setting to send the user to: the remedy is the folder's own owner or
// permissions, and "Refresh" lists the folders again once they are mended.
QString deniedMessage(const std::optional<AccessProblem>& problem, const std::string& home, const std::string& user,
                      const std::string& unreached) {
  if (!unreached.empty()) return QString::fromStdString("Orvane can't list your Trash folder: " + unreached + ".");
  if (!problem) return "Orvane couldn't list your Trash folder. Choose Refresh to try again.";
  const QString command = mendCommand(*problem, home, user);
  if (command.isEmpty()) return problemText(*problem, home) + " Then choose Refresh.";
  return problemText(*problem, home) + " To mend it, run this in a terminal, then choose Refresh:\n" + command;
}

QString deniedButton(const std::optional<AccessProblem>& problem, const std::string& home) {
  return problem ? openFolderTitle(*problem, home) : refresh();
}

QString putBack() { return "Put Back"; }
QString deleteImmediately() { return "Delete Immediately…"; }

QString progressText(TrashModel::Run run, int done, int total, std::size_t count) {
  QString doing;
  switch (run) {
    case TrashModel::Run::none:
    case TrashModel::Run::deleting: doing = "Deleting…"; break;
    case TrashModel::Run::deletingAsAdministrator: doing = "Deleting with administrator rights…"; break;
    case TrashModel::Run::emptyingWholeTrash: doing = "Emptying the Trash…"; break;
    case TrashModel::Run::puttingBack: doing = "Putting back…"; break;
  }
  if (count < 2 || total < 1) return doing;
  return doing + " " + groupedText(std::min(done, total)) + " of " + groupedText(total);
}
QString deleteWithPassword() { return "Delete with Password…"; }
QString protectedHelp() { return "How to Fix…"; }
QString protectedHelpTip() { return "What keeps these items from being deleted, and how to mend it"; }

QString protectedAdvice(const std::optional<std::string>& command) {
  if (command)
    return QString::fromStdString(
        "Orvane asks for the administrator's password through pkexec, which it can't use here. Install it (sudo apt "
        "install pkexec) and delete the items again, or delete them yourself in a terminal:\n" + *command);
  return QString::fromStdString(platform::facilityNames().os) +
         " refused the deletion even with administrator rights. Check whether the item is marked immutable "
         "(lsattr shows an \"i\"; sudo chattr -i removes it) or its disk is mounted read-only, then try again.";
}

QString originLine(const TrashItem& item, const std::string& home) {
  if (!item.origin) return "Original location unknown";
  return "From " + shownName(platform::displayPath(platform::parentPath(*item.origin), home));
}

QString totalsLine(std::size_t count, ByteCount total, bool sizing) {
  return items(count) + " · " + bytes(total) + (sizing ? " so far…" : "");
}

QString selectionSummary(std::size_t count, ByteCount size) {
  return groupedText(static_cast<long long>(count)) + " selected · " + bytes(size);
}

QString headerText(int selected, int rows) {
  if (selected >= 1) return groupedText(selected) + " of " + groupedText(rows) + " selected";
  return "Select all " + groupedText(rows);
}

Status statusOf(const StatusInputs& inputs) {
  if (inputs.busy) return Status::progress;
  if (inputs.blocked) return Status::blocked;
  if (inputs.needsAdmin) return Status::needsAdmin;
  if (inputs.message) return Status::message;
  return inputs.loaded ? Status::totals : Status::nothing;
}

ByteCount freeable(const std::vector<TrashItem>& items) {
  ByteCount sum = 0;
  for (const auto& item : items) sum += item.freeable.value_or(0);
  return sum;
}

}  // namespace orvane::screens::TrashTexts
