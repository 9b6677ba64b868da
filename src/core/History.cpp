#include "core/History.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/Disk.h"
#include "core/DiskScanner.h"
#include "core/HistoryText.h"
#include "platform/ChildGroups.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Held.h"
#include "platform/JsonRead.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace orvane::History {

namespace {

using Json = nlohmann::ordered_json;  // keeps the keys in field order in the file

// Serialises the threads of this process; the file lock serialises processes (the command line
// and the app may record at the same moment). Not re-entrant.
std::mutex& processLock() {
  static std::mutex lock;
  return lock;
}

// The canonical 8-4-4-4-12 hexadecimal form, returned upper-case.
std::optional<std::string> canonicalUUID(const std::string& text) {
  if (text.size() != 36) return std::nullopt;
  std::string upper = text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  }
  return upper;
}

// A record's name and hint are made UTF-8 as they are recorded (spelt, HistoryText.h); anything else
// that isn't (a path an opening measures) has such bytes become U+FFFD rather than losing the entry.
std::string encode(const Json& record) { return record.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool isText(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }

// A count of bytes a record or an opening holds under `key`, never below nothing; what lacks it
// holds nothing.
ByteCount bytesIn(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return 0;
  if (found->is_number_unsigned())
    return static_cast<ByteCount>(std::min<std::uint64_t>(found->get<std::uint64_t>(), INT64_MAX));
  return std::max<ByteCount>(found->get<ByteCount>(), 0);
}

Json identityJson(const std::optional<platform::Identity>& identity);
std::optional<platform::Identity> identityFrom(const Json& stored);

// A record's places in the Trash, [{"path", "identity", "origin", "bytes"}], written by builds that
// spell one-to-one only. A place this build can't read is passed over, never the record.
std::vector<TrashPlace> placesFrom(const Json& object) {
  std::vector<TrashPlace> places;
  const auto found = object.find("trash");
  if (found == object.end() || !found->is_array()) return places;
  for (const Json& stored : *found) {
    if (!stored.is_object() || !isText(stored, "path")) continue;
    TrashPlace place{.path = unescapeNonUtf8(stored["path"].get<std::string>()), .bytes = bytesIn(stored, "bytes")};
    if (stored.contains("identity")) place.identity = identityFrom(stored["identity"]);
    if (isText(stored, "origin")) place.origin = unescapeNonUtf8(stored["origin"].get<std::string>());
    places.push_back(std::move(place));
  }
  return places;
}

Json placesJson(const std::vector<TrashPlace>& places) {
  Json list = Json::array();
  for (const TrashPlace& place : places) {
    Json stored = {{"path", escapeNonUtf8(place.path)}, {"identity", identityJson(place.identity)}};
    if (!place.origin.empty()) stored["origin"] = escapeNonUtf8(place.origin);
    if (place.bytes != 0) stored["bytes"] = place.bytes;
    list.push_back(std::move(stored));
  }
  return list;
}

std::optional<HistoryEntry> decodeEntry(const Json& object) {
  if (!object.is_object() || !isText(object, "id") || !isText(object, "date") ||
      !isText(object, "category") || !isText(object, "name") || !object.contains("bytes"))
    return std::nullopt;
  const Json& bytes = object["bytes"];
  if (!bytes.is_number_integer() || (bytes.is_number_unsigned() && bytes.get<std::uint64_t>() > INT64_MAX))
    return std::nullopt;
  HistoryEntry entry;
  auto id = canonicalUUID(object["id"].get<std::string>());
  if (!id || !platform::parseIsoDate(object["date"].get<std::string>(), entry.date)) return std::nullopt;
  entry.id = *id;
  entry.category = object["category"].get<std::string>();
  const bool marked = object.contains(Spelling::key) && object[Spelling::key] == Spelling::oneToOne;
  entry.name = Spelling::bytesOf(object["name"].get<std::string>(), marked);
  entry.bytes = bytes.get<ByteCount>();
  if (object.contains("restore") && !object["restore"].is_null()) {
    if (!object["restore"].is_string()) return std::nullopt;
    entry.restore = Spelling::bytesOf(object["restore"].get<std::string>(), marked);
  }
  // Written only when true, so files from before the field and from older versions read alike.
  if (object.contains("partial")) {
    if (!object["partial"].is_boolean()) return std::nullopt;
    entry.partial = object["partial"].get<bool>();
  }
  if (object.contains("putBack")) {
    if (!object["putBack"].is_boolean()) return std::nullopt;
    entry.putBack = object["putBack"].get<bool>();
  }
  if (object.contains("unmeasured")) {
    if (!object["unmeasured"].is_boolean()) return std::nullopt;
    entry.unmeasured = object["unmeasured"].get<bool>();
    entry.partial = entry.partial || entry.unmeasured;
  }
  // Written by builds that spell one-to-one only.
  if (entry.putBack && isText(object, "putBackAs")) {
    std::string as = unescapeNonUtf8(object["putBackAs"].get<std::string>());
    if (as != entry.name) entry.putBackAs = std::move(as);
  }
  entry.trash = placesFrom(object);
  return entry;
}

std::optional<std::string> idIn(const Json& object, const char* key) {
  if (!object.is_object() || !isText(object, key)) return std::nullopt;
  return canonicalUUID(object[key].get<std::string>());
}

std::optional<std::string> idOf(const Json& object) { return idIn(object, "id"); }

// An opening's field, else what an opening lacking it counts as.
ByteCount expectedOf(const Json& opening) { return bytesIn(opening, "expected"); }

std::optional<std::uint64_t> markOf(const Json& opening) {
  const auto found = opening.find("mark");
  if (found == opening.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

// A record made of an opening that was never closed. Its close may yet come (a process taken for
// ended that wasn't), and then takes its place.
bool interrupted(const Json& record) {
  const auto found = record.find("interrupted");
  return found != record.end() && found->is_boolean() && found->get<bool>();
}

// What went of a removal cut short.
struct Went {
  enum class Kind {
    nothing,  // its paths hold all the list said: no record
    part,
    whole,    // its paths hold nothing any more
    unknown,  // a path holds another item now, or can't be measured: `bytes` tells nothing
  };
  Kind kind = Kind::unknown;
  ByteCount bytes = 0;
};

// What a history let go of its oldest records to stay within its limits: whether any went, and the
// date of the newest of them where it is known. The file keeps it as its first element,
// {"dropped": true, "newest": date}, which earlier builds pass over as a record they can't read.
struct Cut {
  bool any = false;
  std::optional<TimePoint> newest;

  // A record let go.
  void add(const Json& record) {
    any = true;
    later(record, "date");
  }
  // Takes in the element that says so, as the file keeps it; false for any other.
  bool read(const Json& element) {
    if (!element.is_object() || element.contains("id") || !element.contains("dropped")) return false;
    any = true;
    later(element, "newest");
    return true;
  }
  Json element() const {
    Json said = {{"dropped", true}};
    if (newest) said["newest"] = platform::isoDate(*newest);
    return said;
  }

 private:
  void later(const Json& object, const char* key) {
    TimePoint date;
    if (isText(object, key) && platform::parseIsoDate(object[key].get<std::string>(), date) && (!newest || date > *newest))
      newest = date;
  }
};

// The newest records, oldest first, as the file and then its journal are read: at most `limit` of
// them in at most `readLimit` bytes of their text, so a file or a journal of any length is read in
// bounded memory. Each record is kept whole whether this version decodes it or not, so a record
// written by a newer Orvane or damaged by hand survives every later write.
class Newest {
 public:
  // A record of the file, as it stands; the element that says older ones were let go is kept apart.
  void keep(Json record, std::size_t size) {
    if (cut_.read(record)) return;
    auto id = idOf(record);
    push(std::move(record), size, std::move(id));
  }

  // A line of the journal. A record the file already holds (a compaction that wrote the file but
  // was stopped before it emptied the journal) is not added twice, and marking twice marks once:
  // folding is idempotent. An opening waits for its record or close, which end it.
  void fold(Json line, std::size_t size) {
    if (auto id = idIn(line, "putBackOf")) {
      if (auto held = byId_.find(*id); held != byId_.end()) {
        (*held->second)["putBack"] = true;
        if (isText(line, "as")) (*held->second)["putBackAs"] = line["as"];
        changed_ = true;
      }
    } else if (auto id = idIn(line, "opens")) {
      opens(*id, std::move(line), size);
    } else if (auto id = idIn(line, "closes")) {
      ends(*id);
    } else if (auto id = idOf(line)) {
      ends(*id);
      auto held = byId_.find(*id);
      if (held == byId_.end()) {
        push(std::move(line), size, std::move(id));
        changed_ = true;
      } else if (interrupted(*held->second)) {
        *held->second = std::move(line);  // its size kept: a bound, not a sum
        changed_ = true;
      }
    }
  }

  // What became of the openings left without their record or close, once every line is read. One
  // whose process still runs (`live`) is in flight, and its line is handed back for the journal to
  // keep; any other was cut short and becomes the record of what `went` says went, if anything did.
  std::vector<std::string> settle(const std::function<bool(std::uint64_t mark)>& live,
                                  const std::function<Went(const Json& opening)>& went) {
    std::vector<std::pair<const std::string*, Opening*>> left;
    for (auto& [id, opening] : opened_) left.emplace_back(&id, &opening);
    std::sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
    std::vector<std::string> inFlight;
    std::map<std::uint64_t, bool> living;  // each process asked about once
    for (auto [named, opened] : left) {
      const std::string& id = *named;
      const Json& opening = opened->line;
      if (byId_.contains(id)) continue;  // folded in by an earlier compaction: the file holds it
      if (const auto mark = markOf(opening)) {
        auto known = living.find(*mark);
        if (known == living.end()) known = living.emplace(*mark, live(*mark)).first;
        if (known->second) {
          inFlight.push_back(encode(opening));
          continue;
        }
      }
      if (!isText(opening, "date") || !isText(opening, "category") || !isText(opening, "name")) continue;
      const Went gone = went(opening);
      if (gone.kind == Went::Kind::nothing) continue;
      Json record = {{"id", id}, {"date", opening["date"]}, {"category", opening["category"]},
                     {"name", opening["name"]}, {"bytes", gone.bytes}};
      if (isText(opening, "restore")) record["restore"] = opening["restore"];
      if (opening.contains(Spelling::key)) record[Spelling::key] = opening[Spelling::key];
      if (gone.kind != Went::Kind::whole) record["partial"] = true;
      if (gone.kind == Went::Kind::unknown) record["unmeasured"] = true;
      record["interrupted"] = true;
      const std::size_t size = encode(record).size();
      push(std::move(record), size, id);
      changed_ = true;
    }
    opened_.clear();
    openedBytes_ = 0;
    return inFlight;
  }

  // Whether the journal changed what the file holds.
  bool changed() const { return changed_; }
  // What was let go so far, the file's own account of earlier ones included.
  const Cut& cut() const { return cut_; }

  void clear() { *this = Newest(); }

  Json list() {
    Json records = Json::array();
    for (auto& record : records_) records.push_back(std::move(record));
    clear();
    return records;
  }

 private:
  void push(Json record, std::size_t size, std::optional<std::string> id) {
    records_.push_back(std::move(record));
    sizes_.push_back(size);
    bytes_ += size;
    // A deque keeps its elements in place as it grows at one end and shrinks at the other.
    if (id) byId_[*id] = &records_.back();
    while (records_.size() > limit || bytes_ > readLimit) dropOldest();
  }

  // As many openings as the file holds records, in as many bytes: a journal of openings alone reads
  // in bounded memory too.
  void opens(const std::string& id, Json line, std::size_t size) {
    if (byId_.contains(id) || opened_.contains(id)) return;
    if (opened_.size() >= limit || openedBytes_ + size > readLimit) return;
    opened_.emplace(id, Opening{openings_++, size, std::move(line)});
    openedBytes_ += size;
  }

  void ends(const std::string& id) {
    auto found = opened_.find(id);
    if (found == opened_.end()) return;
    openedBytes_ -= found->second.size;
    opened_.erase(found);
  }

  void dropOldest() {
    cut_.add(records_.front());
    if (auto id = idOf(records_.front()); id) {
      auto held = byId_.find(*id);
      if (held != byId_.end() && held->second == &records_.front()) byId_.erase(held);
    }
    bytes_ -= sizes_.front();
    records_.pop_front();
    sizes_.pop_front();
  }

  std::deque<Json> records_;
  std::deque<std::size_t> sizes_;
  std::size_t bytes_ = 0;
  std::unordered_map<std::string, Json*> byId_;
  struct Opening {
    std::size_t order = 0;  // as read
    std::size_t size = 0;
    Json line;
  };
  std::map<std::string, Opening> opened_;  // openings still without their record or close, by id
  std::size_t openings_ = 0;
  std::size_t openedBytes_ = 0;
  bool changed_ = false;
  Cut cut_;
};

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

// An identity as an opening stores it, and back: all the removal compares, the generation
// included where there is one. An opening of an earlier build stored none.
Json identityJson(const std::optional<platform::Identity>& identity) {
  if (!identity) return nullptr;
  Json stored = {{"device", identity->device}, {"inode", identity->inode}, {"seconds", identity->seconds},
                 {"nanoseconds", identity->nanoseconds}, {"born", identity->born}};
  if (identity->generation) stored["generation"] = *identity->generation;
  if (identity->type != 0) stored["type"] = identity->type;
  return stored;
}

std::optional<platform::Identity> identityFrom(const Json& stored) {
  if (!stored.is_object()) return std::nullopt;
  for (const char* key : {"device", "inode", "nanoseconds"})
    if (!stored.contains(key) || !stored[key].is_number_unsigned()) return std::nullopt;
  if (!stored.contains("seconds") || !stored["seconds"].is_number_integer()) return std::nullopt;
  if (!stored.contains("born") || !stored["born"].is_boolean()) return std::nullopt;
  platform::Identity identity{.device = stored["device"].get<std::uint64_t>(),
                              .inode = stored["inode"].get<std::uint64_t>(),
                              .seconds = stored["seconds"].get<std::int64_t>(),
                              .nanoseconds = stored["nanoseconds"].get<std::uint32_t>(),
                              .born = stored["born"].get<bool>()};
  if (const auto generation = stored.find("generation"); generation != stored.end()) {
    if (!generation->is_number_unsigned() || generation->get<std::uint64_t>() > UINT32_MAX) return std::nullopt;
    identity.generation = generation->get<std::uint32_t>();
  }
  if (const auto type = stored.find("type"); type != stored.end()) {
    if (!type->is_number_unsigned() || type->get<std::uint64_t>() > UINT32_MAX) return std::nullopt;
    identity.type = type->get<std::uint32_t>();
  }
  return identity;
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

// What went of a removal cut short: what the list said it held less what its paths hold now,
// never below nothing, measured only while each path still holds the item it held at the opening
// (or nothing at all): what takes an item's place later says nothing of what went of it. An
// opening of an earlier build, which stored no identities, is measured at its paths as they are.
// Nothing is told of one that named no path, or any path that can't be measured without following
// a link.
Went measuredWent(const Json& opening) {
  const auto paths = opening.find("paths");
  if (paths == opening.end() || !paths->is_array() || paths->empty()) return {};
  const auto identities = opening.find("identities");
  const bool identified = identities != opening.end() && identities->is_array() && identities->size() == paths->size();
  std::vector<DiskScanner::Measured> parts;
  bool held = false;  // some path held something as the removal started
  for (std::size_t i = 0; i < paths->size(); ++i) {
    const Json& path = (*paths)[i];
    if (!path.is_string()) return {};
    const auto opened = identified ? identityFrom((*identities)[i]) : std::nullopt;
    if (identified && !opened) continue;  // nothing was there: nothing of it went
    held = true;
    const platform::HeldItem item = platform::HeldItem::reach(path.get<std::string>());
    if (!item.held() && item.parent.failure().kind != platform::Unreached::Kind::missing) return {};
    if (!item.held() || !item.now) continue;  // all of it went
    if (opened && !sameItem(*opened, *item.now)) return {};
    auto left = DiskScanner::left(path.get<std::string>());
    if (!left) return {};
    parts.push_back(std::move(*left));
  }
  if (!held) return {.kind = Went::Kind::nothing};
  const ByteCount expected = expectedOf(opening);
  if (parts.empty()) return {.kind = Went::Kind::whole, .bytes = expected};
  const ByteCount went = std::max<ByteCount>(expected - DiskScanner::combined(std::move(parts)).freeable, 0);
  if (went == 0) return {.kind = Went::Kind::nothing};
  return {.kind = Went::Kind::part, .bytes = went};
}

// Readers measure nothing: a removal cut short shows as not measured until a compaction has
// measured it.
Went unmeasured(const Json&) { return {}; }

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

std::vector<HistoryEntry> decode(const Json& records) {
  std::vector<HistoryEntry> entries;
  for (const auto& object : records)
    if (auto entry = decodeEntry(object)) entries.push_back(std::move(*entry));
  return entries;
}

// Linux file names need not be UTF-8, and JSON holds only UTF-8: a record's name and hint are
// written spelt (escapeNonUtf8), and the record says how where that matters (HistoryText.h).
void markSpelling(Json& object, const std::string& name, const std::optional<std::string>& restore) {
  if (Spelling::needsMark(name) || (restore && Spelling::needsMark(*restore)))
    object[Spelling::key] = Spelling::oneToOne;
}

Json encodeEntry(const HistoryEntry& entry) {
  Json object = {{"id", entry.id},
                 {"date", platform::isoDate(entry.date)},
                 {"category", entry.category},
                 {"name", escapeNonUtf8(entry.name)},
                 {"bytes", entry.bytes}};
  if (entry.restore) object["restore"] = escapeNonUtf8(*entry.restore);
  markSpelling(object, entry.name, entry.restore);
  if (entry.partial) object["partial"] = true;
  if (entry.unmeasured) object["unmeasured"] = true;
  if (entry.putBack) object["putBack"] = true;
  if (entry.putBackAs) object["putBackAs"] = escapeNonUtf8(*entry.putBackAs);
  if (!entry.trash.empty()) object["trash"] = placesJson(entry.trash);
  return object;
}

// The file's text: the newest records within the count and the byte limit, oldest first, after
// what says that older ones were let go (by now or earlier), if any were. Each record is encoded
// once and the list joined as a compact dump writes it.
std::string encodeNewest(const Json& records, Cut cut) {
  constexpr std::size_t cutRoom = 64;  // what says older records went: `{"dropped":true,"newest":"<date>"},`
  std::vector<std::string> kept;       // newest first
  std::size_t size = 2 + cutRoom;      // the brackets, and what may say that
  std::size_t unkept = records.size();  // the records before this one aren't kept (yet)
  for (; unkept > 0 && kept.size() < limit; --unkept) {
    std::string text = encode(records[unkept - 1]);
    const std::size_t added = text.size() + (kept.empty() ? 0 : 1);
    if (size + added > byteLimit) break;
    size += added;
    kept.push_back(std::move(text));
  }
  for (std::size_t i = 0; i < unkept; ++i) cut.add(records[i]);
  std::string file;
  file.reserve(size);
  file += '[';
  if (cut.any) file += encode(cut.element()) + (kept.empty() ? "" : ",");
  for (auto record = kept.rbegin(); record != kept.rend(); ++record) {
    if (record != kept.rbegin()) file += ',';
    file += *record;
  }
  return file + ']';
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
// a walk of what it left, which holds other processes' records back meanwhile, but only once.
Unwritten compactLocked(const std::string& file) {
  const std::string journal = journalPath(file);
  const auto opened = platform::OwnFile::open(journal, platform::OwnFile::Access::read);
  if (!opened && !opened.missing()) return refuseJournal(journal, opened);
  if (!opened) return std::nullopt;  // nothing to fold: the file stays as it is
  Newest newest;
  // What can't be read as records is moved aside, never overwritten; when even that fails the
  // journal stays unfolded rather than the file lost.
  if (readStored(file, newest) == Stored::damaged && !platform::setAside(file))
    return Failure{file + " can't be read and couldn't be moved aside"};
  if (const int error = readJournal(opened, newest))
    return Failure{journalNote(journal, std::string("it can't be read: ") + std::strerror(error))};
  const std::vector<std::string> inFlight = newest.settle(livesIn(file), measuredWent);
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
  }
  line["identities"] = std::move(identities);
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
// A history as long as it gets is taken as cut too: earlier builds let records go without saying so.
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
  return {.entries = decode(records), .cut = cut.any || records.size() >= limit, .cutThrough = cut.newest};
}

std::vector<HistoryEntry> all() { return read().entries; }

// The lock file stays: removing it would let two processes hold "the" lock on different files.
void clear() {
  (void)Disk::current()->writeHistory([] {
    const std::string file = path();
    std::lock_guard guard(processLock());
    if (auto fileLock = platform::FileLock::take(file)) {
      platform::removeOwnFile(file);
      platform::removeOwnFile(journalPath(file));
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
