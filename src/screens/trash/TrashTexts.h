#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "platform/Types.h"
#include "providers/general/TrashItem.h"
#include "ui/AccessProbe.h"
#include "ui/TrashModel.h"

// The Trash screen's texts and decisions, made from values alone.
namespace orvane::screens::TrashTexts {

// "in the Trash · 1 item", "… · 1,234 items", then " · measuring…" while folders are measured.
// `linked`: where a link of the user's takes the home Trash (TrashModel::homeLinked).
QString caption(std::size_t count, bool sizing, const std::optional<std::string>& linked = std::nullopt);
// What a confirmation names: how many items, and what deleting them frees, which is a floor while
// a folder among them is still being measured.
struct Chosen {
  std::size_t count = 0;
  ByteCount bytes = 0;
  bool measured = true;
};
Chosen chosenOf(const std::vector<TrashItem>& items);
// The questions' titles, their counts in plain digits: "Delete 1 item immediately?", "Delete 2
// items immediately?".
QString deleteTitle(const Chosen& chosen);
// "Empty the Trash (1 item, 5 GB)?", "Empty the Trash (1234 items, 5 GB)?"; "at least 5 GB" while
// a folder among them is measured, and no figure while none of them is measured yet.
QString emptyTitle(const Chosen& chosen);
// What hides chosen items from the list: the search, the 30-day filter, both, or neither (the rows
// shown are of an earlier listing).
struct Hiding {
  std::size_t hidden = 0;  // of the items chosen, those the list doesn't show
  bool search = false;
  bool olderOnly = false;
};
// "It's deleted permanently. …" for one item, "They're …" for more; first, where the list doesn't
// show all of them, which it hides and why: "2 of them are hidden by the search.", "It's hidden by
// the 30-day filter."
QString deleteMessage(std::size_t count, const Hiding& hiding = {});
// Emptying deletes the items listed when it was asked for, and says so: what reaches the Trash
// while the question is open stays.
QString emptyMessage(std::size_t count);
QString deleteButton();   // "Delete"
QString emptyButton();    // "Empty Trash", the footer's button and the confirmation's
// Emptying every Trash folder once a deletion left something: Orvane's own delete, as the ordinary
// one is (no file manager is asked).
// "Empty the whole Trash?"; like Empty Trash it deletes what was listed when it was asked, and its
// message says so.
QString wholeTitle();
QString wholeMessage(std::size_t count);
QString wholeButton();   // the footer's "Empty Whole Trash…"

// The screen's search field, filter, sort and refresh.
QString searchPlaceholder();
QString olderOnly();
QString sortTitle(const std::string& sort);  // "Sort: Date Deleted"
QString refresh();

// Without items, and while the home Trash folder can't be read: what is wrong with which folder,
// the command that mends it (when one is known), and the button that opens the folder holding it.
QString emptyStateTitle();
QString emptyStateMessage();
QString deniedTitle();
// `unreached`: why a link on the way stopped the listing (TrashModel::deniedWhy), which no owner
// or permission would mend; it is said in place of any problem of the folders.
QString deniedMessage(const std::optional<AccessProblem>& problem, const std::string& home, const std::string& user,
                      const std::string& unreached = "");
QString deniedButton(const std::optional<AccessProblem>& problem, const std::string& home);

// A row's menu.
QString putBack();
QString deleteImmediately();

// The footer: progress, the remedies of a deletion that left something, the selection's buttons.
// What a run says while it goes, by its kind: "Deleting… 1,200 of 5,000", "Putting back… 50 of
// 120", "Emptying the Trash…"; a run of one item counts its folder's parts, not items, and shows
// no figures.
QString progressText(TrashModel::Run run, int done, int total, std::size_t items);
QString deleteWithPassword();
QString protectedHelp();          // the button beside a deletion even root could not do
QString protectedHelpTip();
// What that button shows: how to mend what stopped even the administrator's delete, or, where no
// password could be asked for (`command` present), how to get pkexec and what to run instead.
QString protectedAdvice(const std::optional<std::string>& command);
// "From ~/Desktop", "From ~", or "Original location unknown".
QString originLine(const TrashItem& item, const std::string& home);
// "1 item · 2 MB", "1,234 items · 5 GB", then " so far…" while folders are measured.
QString totalsLine(std::size_t count, ByteCount total, bool sizing);
// "3 selected · 1.2 GB"
QString selectionSummary(std::size_t count, ByteCount bytes);
// "3 of 5 selected", or "Select all 5" while none is.
QString headerText(int selected, int rows);

// What the footer's status area shows: the first case that applies.
// What the last run did, in the footer's words (TrashModel::told): every name found on disk
// written out (escapeName), a tool's failure in its lines (Road::shownFailure), so that a line
// break in a name breaks no line of the footer. What it says of the items that need the
// administrator, or that even the administrator couldn't delete, counts those still listed
// (needsAdmin, blocked). Absent when there is nothing to say.
std::optional<std::string> message(const TrashModel& model);

enum class Status { progress, blocked, needsAdmin, message, totals, nothing };
struct StatusInputs {
  bool busy = false;
  bool blocked = false;     // the administrator deletion left something
  bool needsAdmin = false;  // the ordinary deletion left something
  bool message = false;
  bool loaded = false;
};
Status statusOf(const StatusInputs& inputs);

// The sum of what deleting the items frees; an unmeasured folder counts 0.
ByteCount freeable(const std::vector<TrashItem>& items);

}  // namespace orvane::screens::TrashTexts
