#include "screens/trash/TrashTexts.h"

#include "core/History.h"
#include "core/Road.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "providers/developer/ProviderKit.h"
#include "ui/design/PlainText.h"
#include "ui/AccessSettings.h"
#include "ui/Counted.h"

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
  Chosen chosen{.count = items.size()};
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
// A count in a question, plain digits however large: "1234 items".
QString countOf(std::size_t count) { return plainCounted(static_cast<long long>(count), "item", "items"); }
}  // namespace

QString deleteTitle(const Chosen& chosen) { return "Delete " + countOf(chosen.count) + " immediately?"; }

QString emptyTitle(const Chosen& chosen) {
  const QString size = sizeOf(chosen);
  return "Empty the Trash (" + countOf(chosen.count) + (size.isEmpty() ? QString() : ", " + size) + ")?";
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
    const std::string who = count == 1 ? "It" : std::to_string(shut) + " of them";
    const std::string are = count == 1 ? "'s" : std::string(" ") + std::string(agreeing(shut, "is", "are"));
    const std::string isnt = count == 1 ? " isn't" : std::string(" ") + std::string(agreeing(shut, "isn't", "aren't"));
    hidden = by.empty() ? who + isnt + " shown in the list now." : who + are + " hidden by " + by + ".";
  }
  return QString::fromStdString(joinedSentences(
      {hidden, std::string(agreeing(many, "It's", "They're")) + " deleted permanently. This can't be undone."}));
}
namespace {
// "The item listed is", "The 1234 items listed are": the count in plain digits, as in the title.
std::string listedAre(std::size_t count) {
  return count == 1 ? "The item listed is" : "The " + countOf(count).toStdString() + " listed are";
}
constexpr const char* sinceStays = "anything moved to the Trash since it was listed stays. This can't be undone.";
}  // namespace

QString emptyMessage(std::size_t count) {
  return QString::fromStdString(listedAre(count) + " deleted permanently; " + sinceStays);
}
QString deleteButton() { return "Delete"; }
QString emptyButton() { return "Empty Trash"; }

// No file manager is asked here ("… with Finder?" has nothing to name): the message says how many
// items go.
QString wholeTitle() { return "Empty the whole Trash?"; }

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

// ---- What a run did -----------------------------------------------------------------------------

namespace {

using Why = Road::Outcome::Why;

// Every name and failure in a message is written out as the footer shows it (escapeName,
// Road::shownFailure), where it is worded: no line break in a name breaks the footer's line.
std::string writtenOut(const std::string& name) { return escapeName(name); }

std::vector<std::string> writtenOut(const std::vector<std::string>& names) {
  std::vector<std::string> written;
  written.reserve(names.size());
  for (const auto& name : names) written.push_back(writtenOut(name));
  return written;
}

std::vector<std::string> writtenOut(const std::vector<TrashActions::Stayed>& stayed) {
  std::vector<std::string> written;
  for (const auto& item : stayed) written.push_back(Road::shownFailure(item.words, item.why));
  return written;
}

std::string itemsCount(long long count) { return counted(count, "item", "items"); }

// "1 item needs administrator rights to delete.", "2 items need …".
std::string needAdmin(long long count) {
  return itemsCount(count) + " " + std::string(agreeing(count, "needs", "need")) + " administrator rights to delete.";
}

std::string namesList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < 3; ++i) text += (i ? ", " : "") + writtenOut(names[i]);
  return names.size() > 3 ? text + "…" : text;
}

// "note.txt went back as note 2.txt: its own name was taken there.", "3 items went back under
// other names (a 2, b 2, c 2): theirs were taken there."; empty for none. Each pair is the name
// the item had and the one it has now.
std::string renamedSentence(const std::vector<std::pair<std::string, std::string>>& renamed) {
  if (renamed.empty()) return "";
  if (renamed.size() == 1)
    return writtenOut(renamed.front().first) + " went back as " + writtenOut(renamed.front().second) +
           ": its own name was taken there.";
  std::vector<std::string> names;
  for (const auto& [was, now] : renamed) names.push_back(now);
  std::sort(names.begin(), names.end());
  return itemsCount(static_cast<long long>(names.size())) + " went back under other names (" + namesList(names) +
         "): theirs were taken there.";
}

// "report.pdf was left alone: …", "3 items were left alone (a, b, c): …"; empty for none.
std::string changedSentence(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  if (names.size() == 1)
    return writtenOut(names.front()) +
           " was left alone: the Trash holds something else under its name now, or it was trashed again, since it "
           "was listed.";
  return itemsCount(static_cast<long long>(names.size())) + " were left alone (" + namesList(names) +
         "): the Trash holds something else under their names now, or they were trashed again, since they were listed.";
}

std::string withGone(const std::string& text, const Road::Result& result) {
  return joinedSentences({text, Road::goneSentence(writtenOut(result.goneNames), false)});
}

History::Unwritten writtenOut(History::Unwritten unwritten) {
  if (unwritten) unwritten->why = writtenOut(unwritten->why);
  return unwritten;
}

// "Deleted 3 items, freed about 2 MB." and, after it, what had already gone.
std::string deletedLine(const Road::Result& result) {
  return withGone(History::withUnwritten("Deleted " + itemsCount(result.whole) + ", freed about " +
                                             byteFormatter(result.bytes) + ".",
                                         writtenOut(result.unwritten)),
                  result);
}

// What changed since it was listed, then what stayed for a reason of its own.
std::string restSentences(const TrashActions::Deleted& left) {
  return joinedSentences({changedSentence(left.changed), Road::failedSentence(writtenOut(left.others))});
}

// What a delete of the Trash screen says: what went, then what still needs the administrator's
// delete (`still`, those of it still listed), then what stayed and why. A run in which nothing went
// says only why; absent when nothing is left to say.
std::optional<std::string> deletedMessage(const TrashActions::Deleted& left, bool allWent,
                                         const std::vector<std::string>& still, const std::string& adminPrefix = "") {
  const Road::Result& result = left.result;
  const bool nothingWent = result.whole == 0 && result.gone == 0 && !allWent;
  const std::string admin = still.empty() ? "" : adminPrefix + needAdmin(static_cast<long long>(still.size()));
  const std::string text = joinedSentences({nothingWent ? "" : deletedLine(result), admin, restSentences(left)});
  if (text.empty()) return std::nullopt;
  return nothingWent ? History::withUnwritten(text, writtenOut(result.unwritten)) : text;
}

// What the administrator's delete says: cancelled; why no password could be asked for; the
// system's own reason, as rm gave it, when even it stopped (of `still`, what of it is still
// listed); or what went. Then what changed.
std::optional<std::string> adminMessage(const TrashActions::AdminDeleted& left, const std::vector<std::string>& still) {
  const Road::Result& result = left.result;
  const std::string changed = changedSentence(left.changed);
  if (left.cancelled()) return joinedSentences({"Cancelled. Nothing was deleted.", changed});
  if (!left.stayed.empty() && left.unasked) return joinedSentences({writtenOut(left.failure->why), changed});
  if (!left.stayed.empty()) {
    const std::string what = still.size() == 1 ? writtenOut(platform::lastComponent(still.front()))
                                               : itemsCount(static_cast<long long>(still.size()));
    const std::string couldnt = "Couldn't delete " + what + " even with administrator rights: " +
                                Road::shownFailure(left.failure->why, left.why);
    const std::string text = joinedSentences({still.empty() ? "" : couldnt, changed});
    if (text.empty()) return std::nullopt;
    return text;
  }
  const std::string text = withGone(
      History::withUnwritten("Deleted " + counted(result.whole, "protected item", "protected items") + ".",
                             writtenOut(result.unwritten)),
      result);
  return joinedSentences({text, changed});
}

// Why an item couldn't go back, by the Why its Put Back handed back.
std::string unrestoredReason(Road::Outcome::Why why) {
  switch (why) {
    case Why::noOrigin: return "no original location recorded";
    case Why::noFolder: return "its original folder couldn't be created";
    case Why::otherVolume: return "its original folder is on another volume; move it by hand";
    default: return "it couldn't be moved";
  }
}

// What a Put Back says: what went back, under which names, what couldn't and why.
std::string putBackMessage(const TrashActions::PutBack& back) {
  std::string text = "Put back " + itemsCount(back.result.whole) + ".";
  text = joinedSentences({text, renamedSentence(back.renamed)});
  for (const auto& unrestored : back.unrestored)
    text += " Couldn't restore: " + namesList(unrestored.names) + " (" + unrestoredReason(unrestored.why) + ").";
  return joinedSentences(
      {withGone(text, back.result), changedSentence(back.changed), Road::failedSentence(writtenOut(back.refused))});
}

// What an emptying of the whole Trash says: emptied, with what had gone; else as a delete says it.
std::optional<std::string> emptiedMessage(const TrashActions::Deleted& left, bool allWent,
                                          const std::vector<std::string>& still) {
  if (!allWent) return deletedMessage(left, allWent, still, "Couldn't empty the Trash: ");
  return withGone(History::withUnwritten("Emptied the Trash.", writtenOut(left.result.unwritten)), left.result);
}

}  // namespace

std::optional<std::string> message(const TrashModel& model) {
  const auto& told = model.told();
  if (!told) return std::nullopt;
  using Kind = TrashModel::Told::Kind;
  switch (told->kind) {
    case Kind::deleted: return deletedMessage(told->deleted, told->allWent, model.needsAdmin());
    case Kind::emptied: return emptiedMessage(told->deleted, told->allWent, model.needsAdmin());
    case Kind::deletedAsAdministrator: return adminMessage(told->administrator, model.blocked());
    case Kind::putBack: return putBackMessage(told->back);
  }
  return std::nullopt;
}

}  // namespace orvane::screens::TrashTexts
