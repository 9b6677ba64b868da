#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/Held.h"
#include "platform/Types.h"

namespace orvane {

// A place in the Trash that a record tells of: where a move to the Trash put its item (or a part of
// it), or the item of the Trash that a delete from it removed. Its path and what was there say
// later whether the item is still in the Trash, and which of Orvane's deletes from the Trash took it.
struct TrashPlace {
  std::string path;                            // in the Trash
  std::optional<platform::Identity> identity;  // a move's: what was there once it moved; a delete's: as it began
  std::string origin;                          // a move's: where it came from
  ByteCount bytes = 0;                         // a move's: what moved there
  // What became of a move's item since, as far as Orvane can tell: worked out as the history is
  // read to be shown (History::trace), never stored.
  enum class Since {
    inTrash,  // still there, or it can't be told (its disk isn't mounted)
    emptied,  // a later delete of Orvane's from the Trash took it, and that record counts it
    putBack,  // it is back where it came from
    gone,     // it left the Trash, how isn't known: most likely emptied by another program
  };
  Since since = Since::inTrash;
};

struct HistoryEntry {
  std::string id;  // upper-case UUID text
  TimePoint date;
  std::string category;
  std::string name;
  ByteCount bytes = 0;
  std::optional<std::string> restore;
  bool partial = false;  // the delete stopped part-way; `bytes` is the part that went
  // Cut short where what went couldn't be measured (its path holds another item now, or it was
  // not yet measured); `bytes` is 0 and tells nothing. Partial too.
  bool unmeasured = false;
  bool putBack = false;  // what went to the Trash was put back from there through Orvane
  // Where it went back to, when not under its own name: that was taken ("note 2.txt").
  std::optional<std::string> putBackAs;
  // A move's places in the Trash (none in a record of an earlier build, which didn't keep them), or
  // the items of the Trash a delete from it removed.
  std::vector<TrashPlace> trash;
};

namespace History {
std::string path();  // <app support>/history.json

// Why removals couldn't be written to the history, in words for the user ("No space left on
// device"); absent when they were (or when nothing is written, as in demonstration runs). The
// removals happened all the same, so every caller tells the user along with what it freed.
using Unwritten = std::optional<Failure>;

// One entry still to be recorded; the date is given when it is.
struct Removal {
  std::string category;
  std::string name;
  ByteCount bytes = 0;
  std::optional<std::string> restore;
  bool partial = false;
  std::optional<std::string> id;  // the id its opening was given; absent for a removal never opened
  std::vector<TrashPlace> trash;  // where a move put it in the Trash, or what a delete from the Trash removed
};

// The category of the deletes from the Trash, on every face: their records name the item by where
// it came from, and keep its place in the Trash, so that the move that put it there reads as emptied.
inline const std::string trashCategory = "Trash";
// One finished removal, recorded at once: appended to a journal beside the file, which readers fold
// in and the next compaction writes into the file, so a run killed half-way loses no record of
// what it finished and a run of thousands of items doesn't rewrite the file once per item.
[[nodiscard]] Unwritten append(const Removal& removal);

// A removal about to start, as its record will name it.
struct Opening {
  std::string category;
  std::string name;
  ByteCount expected = 0;  // what the list said it holds
  std::optional<std::string> restore;
  // What its removal deletes: measured, should it never end, for what went. Empty where a
  // measure can't tell (a tool that compacts a folder in place).
  std::vector<std::string> paths;
};
struct Opened {
  std::string id;  // the id its record (or close) gives again
  Unwritten unwritten;
  std::vector<std::optional<platform::Identity>> identities;  // what each of its paths held, in order
  // For each of its paths, the name of Orvane's own in the same folder that its delete moves the
  // item to before unlinking it, where it is no folder (platform::RemoveOptions::ownName).
  std::vector<std::string> ownNames;
};
// Says in the journal, before a removal starts, that it is being removed, with the mark of this
// process (platform::LiveMark) and the identity of what each of its paths holds. Not synced: a
// process that is killed loses nothing it wrote. Its record (append with the id) or its close
// ends it. An opening whose process has ended without either was cut short: readers show it as a
// partial record not yet measured, and the next compaction measures what went and writes it into
// the file: what the list said, less what its paths still hold, while each still holds the item
// it held at the opening (or nothing). Where one holds another item by then, what went can't be
// told, and the record says so (`unmeasured`); where nothing went there is no record, and where
// all of it went the record is whole. One whose process still runs is in flight: readers pass
// over it and compactions keep it.
// The opening also names, for each path, the name of Orvane's own its item is moved to before it is
// unlinked (Opened::ownNames). A delete cut short between the two leaves the item there, with
// nothing at its name: the compaction puts it back at its name (beside it, "<name>.orvane-kept-1",
// where that was taken meanwhile), only while it is the item the opening found, and measures it
// there, so that what is back counts as not gone. What holds that name and isn't the item is left
// as it is, and what went can't be told. An item that can't be put back (its folder may not be
// changed now) keeps its opening in the journal, read as in flight, for the next compaction to try.
[[nodiscard]] Opened open(const Opening& opening);
// Ends an opened removal that leaves no record: nothing of it went.
[[nodiscard]] Unwritten close(const std::string& id);
// That the entry with this id was put back (to `as`, the path it went back to), recorded the same way.
[[nodiscard]] Unwritten appendPutBack(const std::string& id, const std::optional<std::string>& as = std::nullopt);
// Removals recorded as the removal road records a run: each appended, then one compaction.
[[nodiscard]] Unwritten record(const std::vector<Removal>& removals);
[[nodiscard]] Unwritten record(const std::string& category, const std::string& name, ByteCount bytes,
                               const std::optional<std::string>& restore, bool partial = false);
// Folds the journal into the file, once a run is over, and leaves the file on disk (synced) before
// it returns. A journal that is no regular file of one link is never read: it is moved aside and
// its lines are told as unwritten, as is one that can't be read.
Unwritten compact();

// What a start of Orvane found of the removals an earlier one was stopped in (kill -9, a crash, a
// power cut): each face folds the journal in as it starts (compact), before it lists anything, and
// tells the user what became of each item that was left under a name of Orvane's own ("Orvane was
// stopped while deleting ~/.cache/x.bin: it is back at its name."). A journal that can't be used is
// left as it is, for the run that records to say why.
struct Recovery {
  std::vector<std::string> told;  // one sentence per such item, paths below the home as ~/…
  Unwritten unwritten;
};
Recovery recover();

// The history as it reads: the entries in the order stored, and whether older ones were let go to
// keep the file within its limits (the count, or the bytes before the count was reached).
struct Read {
  std::vector<HistoryEntry> entries;
  bool cut = false;  // older entries were let go, as the file says: the sums cover those it holds
  // The date of the newest entry let go, where known: the days up to it are cut short.
  std::optional<TimePoint> cutThrough;
};
Read read();
std::vector<HistoryEntry> all();  // read()'s entries
// Folds the journal in first (so that an item a removal cut short goes back to its name: nothing
// that tells where it is goes with the history), then removes the file; the journal keeps only the
// openings of removals still going on, or still to put back. Leaves the file as it is when its
// lock can't be used.
void clear();

// A removal's summary sentence as the user reads it: unchanged when the history was written, else
// "Freed 8 KB." becomes "Freed 8 KB, but the history couldn't be written: No space left on device."
std::string withUnwritten(const std::string& sentence, const Unwritten& unwritten);
// The first reason of a run that records several times; later ones are usually the same.
void keepFirst(Unwritten& kept, Unwritten next);

// The file keeps the newest records within both limits. The byte limit keeps it small: a history of
// 5,000 long paths would otherwise pass 20 MB, so the oldest records beyond `byteLimit` are
// dropped. The file and its journal are read a record at a time, whatever their length, keeping
// the newest `limit` records within `readLimit` bytes: larger than `byteLimit`, so files written
// before the byte limit still read whole.
constexpr std::size_t limit = 5000;
constexpr std::size_t byteLimit = 16 * 1024 * 1024;
constexpr std::size_t readLimit = 64 * 1024 * 1024;
}  // namespace History

}  // namespace orvane
