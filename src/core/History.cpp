#include "core/History.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>

#include "core/Disk.h"
#include "core/DiskScanner.h"
#include "core/History.Records.h"
#include "core/Wording.h"
#include "platform/ChildGroups.h"
#include "platform/Delete.h"
#include "platform/Files.h"
#include "platform/FolderNames.h"
#include "platform/Format.h"
#include "platform/Held.h"
#include "platform/JsonRead.h"
#include "platform/Locks.h"
#include "platform/Paths.h"
#include "platform/Rename.h"
#include "platform/Text.h"

namespace orvane::History {

using namespace Records;

namespace {

// Serialises the threads of this process; the file lock serialises processes (the command line
// and the app may record at the same moment). Not re-entrant.
std::mutex& processLock() {
  static std::mutex lock;
  return lock;
}

enum class Stored {
  missing,
  read,
  damaged,  // something is in the file's place that is not a list of records
};

// Reads the file's records into `newest`. Read as it is written: a regular file of one link, never
// through a link or from a FIFO, of any length, one record at a time.
Stored readStored(const std::string& file, Newest& newest) {
  const platform::OwnFile opened = platform::OwnFile::open(file, platform::OwnFile::Access::read);
  if (opened.missing()) return Stored::missing;
  if (!opened) return Stored::damaged;
  const auto read = platform::forEachElement(opened.fd(), readLimit, [&](std::string_view text, bool overlong) {
    if (overlong) return false;  // no record of Orvane's is that long
    // The file's own list is one of the levels Orvane's files may nest.
    Json record = platform::parseOwnJson<Json>(text, platform::ownJsonDepth - 1);
    if (record.is_discarded()) return false;
    newest.keep(std::move(record), text.size());
    return true;
  });
  if (read == platform::ArrayRead::whole) return Stored::read;
  newest.clear();
  return Stored::damaged;
}

// The journal beside the file: a line as each removal starts and another as it ends, and one per
// put back, so a process killed half-way through a run leaves the record of every item it
// finished and the opening of every item it had started. A line is a record, as the file holds
// it; {"putBackOf": id, "as"}, "as" where it went back to; an opening {"opens": id, "date",
// "category", "name", "expected", "restore", "paths", "identities" (what each path held, or null;
// earlier builds wrote none), "mark"}, which the record of the same id ends; or {"closes": id},
// which ends an opening that records nothing. Versions that know only records and put backs pass
// over openings and closes, which hold no "id". A line cut off by a crash reads as nothing, and the next
// line, which starts on a line of its own, still reads. It is read and written under the same
// rules as the file, one line at a time, so it may grow to any length (a run of 200,000 items
// leaves some 200 MB) and still fold in.
std::string journalPath(const std::string& file) { return file + ".journal"; }

// The marks of the processes that write openings (platform::LiveMark).
std::string marksPath(const std::string& file) { return file + ".marks"; }

std::function<bool(std::uint64_t)> livesIn(const std::string& file) {
  return [marks = marksPath(file)](std::uint64_t mark) { return platform::LiveMark::held(marks, mark); };
}

// Whether what a path holds now is what it held at the opening, compared as the removal compares
// it: by the birth time, else the generation, which a folder being emptied keeps while a new item
// on its inode doesn't. Where the opening holds neither, the removal would compare change times,
// which move with every entry that goes of a folder being emptied: there the inode alone decides,
// as it did before openings stored a generation, though a new item that took the inode once the
// item was all gone passes for it. Where only the opening holds a generation, what is there now
// is no file or folder (a FIFO, a link: no generation is read of those), or can't be opened to
// tell: its change time, which such a volume keeps to the second, doesn't decide.
bool sameItem(const platform::Identity& opened, const platform::Identity& now) {
  if (!opened.born && !opened.generation) return opened.device == now.device && opened.inode == now.inode;
  if (opened.generation && !now.generation) return false;
  return opened == now;
}

// The name of Orvane's own the opening gave the item at its path `index` (History::Opened::ownNames);
// absent in an opening of an earlier build.
std::optional<std::string> ownNameIn(const Json& opening, std::size_t index) {
  const auto names = opening.find("own");
  if (names == opening.end() || !names->is_array() || index >= names->size() || !(*names)[index].is_string())
    return std::nullopt;
  std::string name = (*names)[index].get<std::string>();
  if (!platform::isOwnRemovalName(name) || name.find('/') != std::string::npos) return std::nullopt;
  return name;
}

std::string stoppedWhileDeleting(const std::string& path) {
  return "Orvane was stopped while deleting " + homeForm(path);
}

// Where the item at `path` is now, when a delete cut short left it under the name of Orvane's own
// `own` (in the same folder): put back at its name (or beside it, where that holds something else
// now), its path there; absent when nothing is under that name. Failed `unknown` when that name
// holds another item, `pending` when the item couldn't go back. `told` gets a sentence for each.
struct PutBack {
  std::optional<std::string> at;
  std::optional<Went::Kind> failed;
};
PutBack putBack(const platform::HeldItem& item, const std::string& path, const std::string& own,
                const std::optional<platform::Identity>& opened, std::vector<std::string>* told) {
  const auto tell = [told](std::string sentence) {
    if (told) told->push_back(std::move(sentence) + ".");
  };
  const std::string ownPath = platform::joinPath(item.parent.path(), own);
  const platform::Returned returned = platform::returnFromOwnName(
      item.parent, own, item.name, [&opened](const platform::Identity& now) { return opened && sameItem(*opened, now); });
  if (returned.error == ENOENT && !returned.changed) return {};
  if (returned.changed) {
    tell(stoppedWhileDeleting(path) + "; " + homeForm(ownPath) +
         ", where it had moved it, holds something else now and was left as it is");
    return {.failed = Went::Kind::unknown};
  }
  if (returned.error != 0) {
    tell(stoppedWhileDeleting(path) + ", which is still under " + homeForm(ownPath) +
         ": it couldn't go back to its name (" + platform::removalErrorText(returned.error) +
         "), and Orvane tries again when it next starts");
    return {.failed = Went::Kind::pending};
  }
  if (returned.beside) {
    tell(stoppedWhileDeleting(path) + ": its name was taken meanwhile, so it is back beside it as " +
         homeForm(*returned.beside));
    return {.at = *returned.beside};
  }
  tell(stoppedWhileDeleting(path) + ": it is back at its name");
  return {.at = path};
}

// What went of a removal cut short: what the list said it held less what its paths hold now,
// never below nothing, measured only while each path still holds the item it held at the opening
// (or nothing at all): what takes an item's place later says nothing of what went of it. An
// opening of an earlier build, which stored no identities, is measured at its paths as they are.
// Nothing is told of one that named no path, or any path that can't be measured without following
// a link. An item left under its name of Orvane's own is put back first (putBack) and measured
// where it is back: nothing of it went. `told` gets what became of each such item.
Went measuredWent(const Json& opening, std::vector<std::string>* told) {
  const auto paths = opening.find("paths");
  if (paths == opening.end() || !paths->is_array() || paths->empty()) return {};
  const auto identities = opening.find("identities");
  const bool identified = identities != opening.end() && identities->is_array() && identities->size() == paths->size();
  std::vector<DiskScanner::Measured> parts;
  bool held = false;  // some path held something as the removal started
  std::optional<Went::Kind> failed;  // an item left under its name of Orvane's own that isn't back
  for (std::size_t i = 0; i < paths->size(); ++i) {
    const Json& path = (*paths)[i];
    if (!path.is_string()) return {};
    const auto opened = identified ? identityFrom((*identities)[i]) : std::nullopt;
    if (identified && !opened) continue;  // nothing was there: nothing of it went
    held = true;
    std::string at = path.get<std::string>();
    platform::HeldItem item = platform::HeldItem::reach(at);
    if (!item.held() && item.parent.failure().kind != platform::Unreached::Kind::missing) return {};
    if (const auto own = ownNameIn(opening, i); own && item.held()) {
      const PutBack back = putBack(item, at, *own, opened, told);
      if (back.failed) {
        // Each item is put back whatever became of the others; pending wins, so that the opening
        // stays for the item that is still to go back.
        if (failed != Went::Kind::pending) failed = back.failed;
        continue;
      }
      if (back.at) item = platform::HeldItem::reach(at = *back.at);
    }
    if (!item.held() || !item.now) continue;  // all of it went
    if (opened && !sameItem(*opened, *item.now)) return {};
    auto left = DiskScanner::left(at);
    if (!left) return {};
    parts.push_back(std::move(*left));
  }
  if (failed) return {.kind = *failed};
  if (!held) return {.kind = Went::Kind::nothing};
  const ByteCount expected = expectedOf(opening);
  if (parts.empty()) return {.kind = Went::Kind::whole, .bytes = expected};
  const ByteCount went = std::max<ByteCount>(expected - DiskScanner::combined(std::move(parts)).freeable, 0);
  if (went == 0) return {.kind = Went::Kind::nothing};
  return {.kind = Went::Kind::part, .bytes = went};
}

// Readers measure nothing: a removal cut short shows as not measured until a compaction has
// measured it. One whose item waits to be put back is passed over, as one in flight is.
Went unmeasured(const Json& opening) {
  if (pending(opening)) return {.kind = Went::Kind::pending};
  return {};
}

std::string journalNote(const std::string& journal, const std::string& reason) {
  return "its journal " + journal + " can't be used (" + reason + ")";
}

// Folds the open journal's lines into `newest`; the errno of a read that failed, else 0.
int readJournal(const platform::OwnFile& journal, Newest& newest) {
  return platform::forEachLine(journal.fd(), readLimit, [&](std::string_view line) {
    if (line.empty()) return;
    Json object = platform::parseOwnJson<Json>(line);
    if (object.is_object()) newest.fold(std::move(object), line.size());
  });
}

std::string lockNote(const platform::LockRefusal& refusal) {
  return "its lock " + refusal.file + " can't be used (" + refusal.reason + ")";
}

}  // namespace

std::string path() { return platform::joinPath(platform::appSupportDir(), "history.json"); }

namespace {

// An opening carries this process's mark, taken once its folder is there.
enum class Line { plain, marked };

// Appends one line to the journal under both locks. Each line goes out in one write that starts
// with a line break, so a line left cut off by a crash never swallows the next one.
Unwritten appendLocked(Json object, Line line) {
  const std::string file = path();
  std::lock_guard guard(processLock());
  auto fileLock = platform::FileLock::take(file);
  if (!fileLock) return Failure{lockNote(*fileLock.refusal)};
  platform::makeDirectories(platform::parentPath(file));
  // Without a mark it reads as cut short at once; should its close come later, it takes the place
  // of the record made of it.
  if (line == Line::marked)
    if (auto mark = platform::LiveMark::own(marksPath(file))) object["mark"] = *mark;
  const std::string journal = journalPath(file);
  const auto opened = platform::OwnFile::open(journal, platform::OwnFile::Access::append);
  if (!opened) return Failure{opened.refused() ? journalNote(journal, opened.reason()) : opened.reason()};
  // A run that is being ended by a signal writes no compaction, which syncs the rest: the line is
  // on disk before the process ends.
  if (const int error = opened.append("\n" + encode(object) + "\n", platform::ChildGroups::ending()))
    return Failure{std::strerror(error)};
  return std::nullopt;
}

Unwritten appendLine(const Json& object, Line line = Line::plain) {
  return Disk::current()->writeHistory([&object, line] { return appendLocked(object, line); });
}

// A journal that is no file of Orvane's is never read (its lines could be anyone's) and never
// written to; it is moved aside, as a damaged file is, so the next record starts a new one.
Unwritten refuseJournal(const std::string& journal, const platform::OwnFile& opened) {
  std::string note = journalNote(journal, opened.reason());
  if (opened.refused() && !platform::setAside(journal)) note += " and couldn't be moved aside";
  return Failure{note};
}

// The journal left with only the openings of runs still going, or gone when there are none.
Unwritten keepInJournal(const std::string& journal, const std::vector<std::string>& inFlight) {
  if (inFlight.empty()) {
    platform::removeOwnFile(journal);
    return std::nullopt;
  }
  std::string lines;
  for (const auto& line : inFlight) lines += "\n" + line + "\n";
  // Not synced, as the lines weren't when they were appended: what a crash of the machine takes
  // with them is the runs they tell of.
  auto written = platform::writeFileAtomically(journal, lines, {.synced = false});
  if (!written) return Failure{journalNote(journal, std::strerror(written.error))};
  return std::nullopt;
}

// Rewrites the file with the journal folded in, then empties the journal of all but the openings
// of removals still going on in other processes. Called with both locks held, so no line is
// appended meanwhile. A removal cut short is measured here, once, as it is written into the file:
// a walk of what it left, which holds other processes' records back meanwhile, but only once. What
// became of the items put back from a name of Orvane's own goes to `told`, where given.
enum class Unusable { refuse, leave };
Unwritten compactLocked(const std::string& file, std::vector<std::string>* told = nullptr,
                        Unusable unusable = Unusable::refuse) {
  const std::string journal = journalPath(file);
  const auto opened = platform::OwnFile::open(journal, platform::OwnFile::Access::read);
  // A start leaves a journal it can't use to the run that records, which says why.
  if (!opened && !opened.missing() && unusable == Unusable::leave) return std::nullopt;
  if (!opened && !opened.missing()) return refuseJournal(journal, opened);
  if (!opened) return std::nullopt;  // nothing to fold: the file stays as it is
  Newest newest;
  // What can't be read as records is moved aside, never overwritten; when even that fails the
  // journal stays unfolded rather than the file lost.
  if (readStored(file, newest) == Stored::damaged && !platform::setAside(file))
    return Failure{file + " can't be read and couldn't be moved aside"};
  if (const int error = readJournal(opened, newest))
    return Failure{journalNote(journal, std::string("it can't be read: ") + std::strerror(error))};
  const std::vector<std::string> inFlight =
      newest.settle(livesIn(file), [told](const Json& opening) { return measuredWent(opening, told); });
  if (newest.changed()) {
    const Cut cut = newest.cut();
    // Synced, with its folder, before the journal goes: once this returns the records are on disk.
    auto written = platform::writeFileAtomically(file, encodeNewest(newest.list(), cut));
    if (!written) return Failure{std::strerror(written.error)};
  }
  return keepInJournal(journal, inFlight);
}

}  // namespace

Unwritten append(const Removal& removal) {
  return appendLine(encodeEntry({.id = removal.id.value_or(platform::newUUID()),
                                 .date = Clock::now(),
                                 .category = removal.category,
                                 .name = removal.name,
                                 .bytes = removal.bytes,
                                 .restore = removal.restore,
                                 .partial = removal.partial,
                                 .trash = removal.trash}));
}

Opened open(const Opening& opening) {
  Opened opened{.id = platform::newUUID()};
  Json line = {{"opens", opened.id},
               {"date", platform::isoDate(Clock::now())},
               {"category", opening.category},
               {"name", escapeNonUtf8(opening.name)},
               {"expected", opening.expected}};
  if (opening.restore) line["restore"] = escapeNonUtf8(*opening.restore);
  markSpelling(line, opening.name, opening.restore);
  line["paths"] = opening.paths;
  // What each path holds as the removal starts: the compaction measures what is left only of that.
  Json identities = Json::array();
  for (const auto& path : opening.paths) {
    opened.identities.push_back(platform::HeldItem::reach(path).now);
    identities.push_back(identityJson(opened.identities.back()));
    opened.ownNames.push_back(std::string(platform::ownRemovalPrefix) + platform::newUUID());
  }
  line["identities"] = std::move(identities);
  // Where its delete moves each item before unlinking it: a delete cut short leaves it there.
  line["own"] = opened.ownNames;
  opened.unwritten = appendLine(line, Line::marked);
  return opened;
}

Unwritten close(const std::string& id) { return appendLine(Json{{"closes", id}}); }

Unwritten appendPutBack(const std::string& id, const std::optional<std::string>& as) {
  Json line = {{"putBackOf", id}};
  if (as) line["as"] = escapeNonUtf8(*as);
  return appendLine(line);
}

Unwritten compact() {
  return Disk::current()->writeHistory([] {
    const std::string file = path();
    std::lock_guard guard(processLock());
    auto fileLock = platform::FileLock::take(file);
    if (!fileLock) return Unwritten(Failure{lockNote(*fileLock.refusal)});
    return compactLocked(file);
  });
}

Recovery recover() {
  Recovery recovery;
  recovery.unwritten = Disk::current()->writeHistory([&recovery] {
    const std::string file = path();
    std::lock_guard guard(processLock());
    auto fileLock = platform::FileLock::take(file);
    if (!fileLock) return Unwritten(Failure{lockNote(*fileLock.refusal)});
    return compactLocked(file, &recovery.told, Unusable::leave);
  });
  return recovery;
}

Unwritten record(const std::string& category, const std::string& name, ByteCount bytes,
                 const std::optional<std::string>& restore, bool partial) {
  return record(std::vector<Removal>{{category, name, bytes, restore, partial}});
}

Unwritten record(const std::vector<Removal>& removals) {
  if (removals.empty()) return std::nullopt;
  Unwritten unwritten;
  for (const auto& removal : removals) keepFirst(unwritten, append(removal));
  keepFirst(unwritten, compact());
  return unwritten;
}

// Readers need only the process lock: the file is replaced atomically, never written in place, and
// the journal is opened first, so a compaction between the two opens finds its lines in the file
// (folding drops them there as read twice), and one after them leaves both as they were opened.
// Only what the file says was let go is: a history of exactly as many records as it keeps may have
// let none go.
Read read() {
  const std::string file = path();
  std::lock_guard guard(processLock());
  const auto journal = platform::OwnFile::open(journalPath(file), platform::OwnFile::Access::read);
  Newest newest;
  readStored(file, newest);
  if (journal) readJournal(journal, newest);
  newest.settle(livesIn(file), unmeasured);
  const Cut cut = newest.cut();
  const Json records = newest.list();
  return {.entries = decode(records), .cut = cut.any, .cutThrough = cut.newest};
}

std::vector<HistoryEntry> all() { return read().entries; }

// The lock file stays: removing it would let two processes hold "the" lock on different files.
void clear() {
  (void)Disk::current()->writeHistory([] {
    const std::string file = path();
    std::lock_guard guard(processLock());
    if (auto fileLock = platform::FileLock::take(file)) {
      // Folded first: what was cut short goes back to its name, and what is still going on or
      // still to go back stays in the journal. A journal that can't be folded goes as it did.
      const bool folded = !compactLocked(file);
      platform::removeOwnFile(file);
      if (!folded) platform::removeOwnFile(journalPath(file));
    }
    return Unwritten();
  });
}

std::string withUnwritten(const std::string& sentence, const Unwritten& unwritten) {
  if (!unwritten) return sentence;
  std::string text = sentence;
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text + ", but the history couldn't be written: " + unwritten->why + ".";
}

void keepFirst(Unwritten& kept, Unwritten next) {
  if (!kept) kept = std::move(next);
}

}  // namespace orvane::History
