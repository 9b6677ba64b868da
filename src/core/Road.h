#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Outcome.h"
#include "core/History.h"
#include "core/Removals.h"
#include "core/Safety.h"
#include "core/Wording.h"
#include "platform/Delete.h"
#include "platform/Held.h"
#include "platform/Types.h"

namespace orvane {

struct OrvItem;

// The one road every removal, move to the Trash and put back takes, from every face: the cleanup
// screens, Darur Adur, the Trash screen, the command line, Quick Clean and the rules. It does the
// work item by item (each item's work passes the guard that fits it), counts only what left the disk
// (or moved, for the Trash), opens each item in the history before its work starts and records it
// as it completes, announces the change to the open screens once the run is over, and in
// demonstration mode lets nothing touch the disk. The faces only word what it returns.
namespace Road {

// How the history records an item that went.
struct Record {
  std::string category;
  std::string name;
  std::optional<std::string> restore;
  // What the work deletes (or moves), where it is before the work: a run that ends before the
  // item does leaves it recorded with what went, measured as what the list said less what these
  // still hold, while each holds what it held as the work started. Empty where no such measure
  // tells (a tool that compacts a folder in place).
  std::vector<std::string> paths;
};

struct Item {
  std::string name;  // what the messages call it
  // The work, guard included; it runs on the road's thread. Absent for what touches nothing (the
  // samples of a demonstration run), which is done with `expected`.
  std::function<Outcome()> work;
  ByteCount expected = 0;                // what the list said it holds
  std::optional<Record> record;          // absent: not recorded (put back, a screen's extra action)
  std::optional<std::string> putBackOf;  // the history entry a put back undoes, marked once it is done
};

struct Plan {
  std::vector<Item> items;
  // In place of `items`: `count` items, each made as its turn comes and let go of once it is done,
  // where holding every item for the whole run would cost more than what the run tells of them (a
  // Trash of half a million items).
  std::size_t count = 0;
  std::function<Item(std::size_t index)> make;
  // The items are separate trees and may go at once; their records and counts are the same.
  bool parallel = false;
  // Told each item as its turn comes, before its work, on the worker that does it: the command
  // line prints its progress line there. (Tests change the disk between the plan and the work
  // through Seams.)
  std::function<void(std::size_t index)> starting;
  // Told each item's outcome as it ends, on the worker that did it.
  std::function<void(std::size_t index, const Outcome& outcome)> finished;
  // Whether the result keeps every item's outcome (Result::items). A face that keeps what it tells
  // of them as they end (`finished`) asks for none: the run then holds per item only that.
  bool keepsOutcomes = true;

  std::size_t size() const { return make ? count : items.size(); }
};

struct Result {
  std::vector<Outcome> items;  // per item, in the plan's order; none where the plan keeps none
  long whole = 0;              // went whole
  long gone = 0;               // had already gone
  long left = 0;               // stayed, in full or in part
  long partial = 0;            // of `left`, those that went in part
  ByteCount bytes = 0;         // what left the disk (or moved), parts included
  ByteCount moved = 0;         // of `bytes`, what moved to the Trash and still takes its space there
  std::vector<std::string> goneNames;  // in order
  std::vector<std::string> leftNames;  // in order
  std::vector<std::string> failures;   // why each item that failed stayed, named, in order
  // The items left alone (Outcome::leftAlone), which didn't fail: each one's sentence, named, and
  // their names, in order.
  std::vector<std::string> leftAlone;
  std::vector<std::string> leftAloneNames;
  History::Unwritten unwritten;        // why the history couldn't be written, when it couldn't
  Removals::Change change;             // what the run changed on disk, announced once

  long recorded() const { return whole + partial; }

  // An item that stayed, under the name the plan gave it.
  struct Stayed {
    const std::string& name;
    const Outcome& outcome;
  };
  // The items that stayed, in the plan's order: for a face that words each one its own way.
  std::vector<Stayed> stayed() const;
  // Adds the result of a later run: a face that runs several plans (the rules, one after another)
  // tells them as one.
  void add(Result later);
};

// What tests put between a plan and the work of each of its items, whichever face made the plan:
// they change the disk there as another process would. Nothing in the program installs it.
struct Seams {
  std::function<void(const Item& item)> beforeWork;
};
void setSeams(Seams seams);

// Called after each item, with how many are finished, from the thread that did it.
using Progress = std::function<void(std::size_t finished, std::size_t total)>;

// Runs the plan on the calling thread (a face runs it off the main thread) and returns what
// happened. In demonstration mode an item with work is refused (nothing on disk changes and
// nothing is recorded) and one without is done with its expected bytes.
Result run(const Plan& plan, const Progress& progress = {});

// A run whose items come while another task goes on: a clean that shares the duplicates its scan
// finds while the scan reads on. Each item is done by the thread that adds it and recorded the moment
// it is done, as run() does its own. The thread that opens the stream holds back a signal's end
// until finish(), so that the items in flight when it comes are recorded; that task sees
// ChildGroups::ending() and starts nothing more.
class Stream {
 public:
  Stream();
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Does the item and records it; any thread, any number at once.
  Outcome add(Item item);
  // On the opening thread, once nothing more is added: what run() returns for the items added, in
  // their order, with the history compacted once. When a signal came, the process ends here.
  Result finish();

 private:
  struct Hold;
  struct Tally;
  std::unique_ptr<Hold> hold_;
  std::unique_ptr<Tally> tally_;
};

// The one gate of every work that may touch the disk: the process's disk (Disk::change) runs it,
// or refuses it in demonstration mode, and a work that throws leaves its item instead of ending
// the program from a worker thread. The road puts every item's work through it; OrvAction::execute,
// for whoever performs an action off the road.
Outcome guarded(const std::function<Outcome()>& work);

// What a delete or a move of the road acts on: the path its list named and what that path held when
// the list was made (no identity: nothing was there). The road's deletes and moves take nothing
// else, so no face can hand them a bare path: whatever holds the name by the time of the work, when
// it isn't what was listed (or appeared where nothing was), is left, named.
using Listed = platform::ListedPath;
// What `path` holds now, reached as the road will reach it: made while listing, or when the
// question that names the item is asked; never right before the work.
Listed listing(const std::string& path);

// The works of the core. A delete through the removal guard, counting what its delete freed. The
// item is reached from the root following no link (platform/Held.h): a link or a file in place of
// a folder on the way leaves it, named ("a link took the place of …"), and so does anything at its
// name that isn't what was listed (Why::changed). Its sentences call it `called` where its list
// names it so, else by its path's last component.
Outcome removeTree(const Listed& item, const std::string& called = "");
// How a delete goes about a large folder: its own entries deleted side by side, beneath the folder
// held open once it is known to be the item listed, the item itself last (compared with that held
// folder, whose inode no other file can take while it is open). A link, a file, or a folder that is
// another mount stays one unit, which the delete itself decides on.
struct Split {
  bool units = false;
  std::function<void()> onUnitDone;  // after each unit, on the worker that deleted it
};
// The same delete where another guard decided (an OrvSafety::Verdict: the safe clean's deepInHome,
// the duplicate finder's leftoverClone, the Trash's inTrash): it deletes the path the guard let
// through, which must be the item's own, and where the guard refused, the item stays, saying why.
// These two are the one delete above the core (docs/architecture.md, "The layers").
Outcome removeTree(const Listed& item, const OrvSafety::Verdict& verdict, const Split& split = {});
// A move to the Trash through the Trash guard (OrvSafety::forTrash), the item reached and compared
// as a delete reaches it, counting what moved: the item as it is in the Trash. Refused in
// demonstration mode.
Outcome moveToTrash(const Listed& item);
// What a walk that stopped short of an item leaves of its work: gone where a folder on the way
// isn't there any more, else left with the walk's sentence after `doing` ("Couldn't delete x").
// With `listed`, a folder missing on the way of an item whose disk is no longer mounted there
// leaves it, as `notFound` says.
Outcome unreached(const std::string& doing, const platform::Unreached& failure,
                  const std::optional<platform::Identity>& listed = std::nullopt);
// What an item that isn't where it was listed says: already gone, unless its disk went from under
// its path (unmounted: the folder its path now ends in lies on another device than the item did).
// Then it stayed, and `doing` is followed by "its disk isn't mounted any more" (Why::unmounted).
Outcome notFound(const std::string& doing, const platform::HeldItem& item,
                 const std::optional<platform::Identity>& listed);
// What a delete of `path` did, the one reading of a removal every delete shares: gone when it
// removed nothing because nothing was there (missing, or gone while this delete was on its way to
// it), left alone when its name held something else than was listed (and, where that other file
// couldn't go back to the name after a move took it, where it is now), unfinished where it stopped
// ("Couldn't delete x: …" when nothing of it went, "x was only partly deleted: …" when some did,
// the full path of what resisted whenever it lies below the item, its errno and the part that
// went), else finished with what it freed.
Outcome outcomeOf(const std::string& path, const platform::Removal& removal);
// The line a left item takes in a message: its failure, named where the failure doesn't name it.
std::string failureLine(const std::string& name, const Outcome& outcome);
// A failure as a status line of the window shows it: a tool's own words (Why::toolFailed) keep
// their lines, each written out as a name is (escapeLines); Orvane's sentence, which names what it
// found on disk, is one line with every control character written out (escapeName), so that a line
// break in a name makes no line of the message.
std::string shownFailure(const std::string& failure, Outcome::Why why);
// The result as a status line of the window words it (resultLine, the rules' and Quick Clean's
// messages): each name written out (escapeName) and each failure as shownFailure shows it.
Result shown(Result result);
// A cleanup screen's item, through its action. Items of one run whose actions run the same tool
// commands (OrvAction::run: one image in two groups) run them once, whichever face made the plan:
// the first runs them and the others take that outcome, each with its own figure where the tool's
// work isn't measured.
Item itemOf(const OrvItem& item, const std::string& category);

// The sentences every face ends its message with: what had already gone, what was left alone, and
// what failed and why ("cache was already gone. 1 failed: Couldn't delete build: Permission
// denied"); empty when everything went. `nothingFreed` adds "nothing freed" to what had gone. An
// item left alone is no failure: "old.bin was left alone: what its name holds now isn't what was
// listed" in its own words, "3 items were left alone (a, b, c): …" for more.
// `digits`: how a count of more than one is written (the command line's are plain).
std::string goneSentence(const Result& result, bool nothingFreed, Digits digits = Digits::grouped);
// The same of names a face wrote out itself (escapeName), as its line shows them.
std::string goneSentence(const std::vector<std::string>& names, bool nothingFreed, Digits digits = Digits::grouped);
std::string leftAloneSentence(const Result& result);
std::string failedSentence(const Result& result);
// The same of failures told apart from a run's result (e.g. those a face sorts out of it).
std::string failedSentence(const std::vector<std::string>& failures);
std::string aftermath(const Result& result);

}  // namespace Road

}  // namespace orvane
