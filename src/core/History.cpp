#include "core/History.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/Demo.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/JsonRead.h"
#include "platform/Paths.h"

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

bool isText(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }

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
  entry.name = object["name"].get<std::string>();
  entry.bytes = bytes.get<ByteCount>();
  if (object.contains("restore") && !object["restore"].is_null()) {
    if (!object["restore"].is_string()) return std::nullopt;
    entry.restore = object["restore"].get<std::string>();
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
  return entry;
}

// The file's records as they stand, each kept whole whether this version decodes it or not, so
// a record written by a newer Orvane or damaged by hand survives every later write.
struct Stored {
  Json records = Json::array();
  bool damaged = false;  // something is in the file's place that is not a list of records
};

Stored readStored(const std::string& file) {
  auto read = platform::readWholeFile(file, readLimit);
  if (read.failure == platform::ReadFailure::missing) return {};
  Json records = read.contents ? platform::parseOwnJson<Json>(*read.contents) : Json();
  if (!records.is_array()) return {Json::array(), true};
  return {std::move(records), false};
}

// The journal beside the file: one line per finished removal or put back, appended as each
// completes, so a process killed half-way through a run leaves the record of every item it
// finished. A line is either a record, as the file holds it, or {"putBackOf": id}. A line cut off
// by a crash reads as nothing, and the next line, which starts on a line of its own, still reads.
std::string journalPath(const std::string& file) { return file + ".journal"; }

std::vector<Json> readJournal(const std::string& file) {
  std::vector<Json> lines;
  auto read = platform::readWholeFile(journalPath(file), readLimit);
  if (!read.contents) return lines;
  std::istringstream text(*read.contents);
  for (std::string line; std::getline(text, line);) {
    if (line.empty()) continue;
    Json object = platform::parseOwnJson<Json>(line);
    if (object.is_object()) lines.push_back(std::move(object));
  }
  return lines;
}

std::optional<std::string> idOf(const Json& object) {
  if (!object.is_object() || !isText(object, "id")) return std::nullopt;
  return canonicalUUID(object["id"].get<std::string>());
}

void markIn(Json& records, const std::set<std::string>& wanted) {
  if (wanted.empty()) return;
  for (auto& object : records) {
    auto id = idOf(object);
    if (id && wanted.count(*id)) object["putBack"] = true;
  }
}

// The journal's lines folded into the file's records. A record the file already holds (a
// compaction that wrote the file but was stopped before it emptied the journal) is not added
// twice, and marking twice marks once: folding is idempotent.
void fold(Json& records, const std::vector<Json>& journal) {
  std::set<std::string> held, marks;
  for (const auto& object : records)
    if (auto id = idOf(object)) held.insert(*id);
  for (const auto& line : journal) {
    if (isText(line, "putBackOf")) {
      if (auto id = canonicalUUID(line["putBackOf"].get<std::string>())) marks.insert(*id);
      continue;
    }
    auto id = idOf(line);
    if (!id || !held.insert(*id).second) continue;
    records.push_back(line);
  }
  markIn(records, marks);
}

std::vector<HistoryEntry> decode(const Json& records) {
  std::vector<HistoryEntry> entries;
  for (const auto& object : records)
    if (auto entry = decodeEntry(object)) entries.push_back(std::move(*entry));
  return entries;
}

Json encodeEntry(const HistoryEntry& entry) {
  Json object = {{"id", entry.id},
                 {"date", platform::isoDate(entry.date)},
                 {"category", entry.category},
                 {"name", entry.name},
                 {"bytes", entry.bytes}};
  if (entry.restore) object["restore"] = *entry.restore;
  if (entry.partial) object["partial"] = true;
  if (entry.putBack) object["putBack"] = true;
  return object;
}

// File names on Linux need not be UTF-8; such bytes become U+FFFD rather than losing the entry.
std::string encode(const Json& record) { return record.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The file's text: the newest records within the count and the byte limit, oldest first. Each
// record is encoded once and the list joined as a compact dump writes it.
std::string encodeNewest(const Json& records) {
  std::vector<std::string> kept;  // newest first
  std::size_t size = 2;           // the brackets
  for (std::size_t i = records.size(); i-- > 0 && kept.size() < limit;) {
    std::string text = encode(records[i]);
    const std::size_t added = text.size() + (kept.empty() ? 0 : 1);
    if (size + added > byteLimit) break;
    size += added;
    kept.push_back(std::move(text));
  }
  std::string file;
  file.reserve(size);
  file += '[';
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

// Appends one line to the journal under both locks. Each line goes out in one write that starts
// with a line break, so a line left cut off by a crash never swallows the next one.
Unwritten appendLine(const Json& object) {
  if (Demo::on()) return std::nullopt;
  const std::string file = path();
  std::lock_guard guard(processLock());
  auto fileLock = platform::FileLock::take(file);
  if (!fileLock) return lockNote(*fileLock.refusal);
  std::error_code ignored;
  std::filesystem::create_directories(platform::parentPath(file), ignored);
  const std::string journal = journalPath(file);
  const int fd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return std::string(std::strerror(errno));
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) error = errno;
  else if (!S_ISREG(st.st_mode)) error = EINVAL;
  else if (!platform::writeAll(fd, "\n" + encode(object) + "\n")) error = errno ? errno : EIO;
  ::close(fd);
  if (error) return std::string(std::strerror(error));
  return std::nullopt;
}

// Rewrites the file with the journal folded in and `change` applied, then empties the journal.
// Called with both locks held.
template <class Change>
Unwritten rewrite(const std::string& file, Change change) {
  std::vector<Json> journal = readJournal(file);
  Stored stored = readStored(file);
  // What can't be read as records is moved aside, never overwritten; when even that fails the
  // records are dropped rather than the file.
  if (stored.damaged && !platform::setAside(file)) return file + " can't be read and couldn't be moved aside";
  fold(stored.records, journal);
  const bool changed = change(stored.records);
  if (!changed && journal.empty()) return std::nullopt;
  auto written = platform::writeFileAtomically(file, encodeNewest(stored.records));
  if (!written) return std::string(std::strerror(written.error));
  std::error_code ignored;
  std::filesystem::remove(journalPath(file), ignored);
  return std::nullopt;
}

}  // namespace

Unwritten append(const Removal& removal) {
  return appendLine(encodeEntry(
      {platform::newUUID(), Clock::now(), removal.category, removal.name, removal.bytes, removal.restore, removal.partial}));
}

Unwritten appendPutBack(const std::string& id) { return appendLine(Json{{"putBackOf", id}}); }

Unwritten compact() {
  if (Demo::on()) return std::nullopt;
  const std::string file = path();
  std::lock_guard guard(processLock());
  auto fileLock = platform::FileLock::take(file);
  if (!fileLock) return lockNote(*fileLock.refusal);
  return rewrite(file, [](Json&) { return false; });
}

Unwritten record(const std::string& category, const std::string& name, ByteCount bytes,
                 const std::optional<std::string>& restore, bool partial) {
  return record(std::vector<Removal>{{category, name, bytes, restore, partial}});
}

Unwritten record(const std::vector<Removal>& removals) {
  if (Demo::on() || removals.empty()) return std::nullopt;
  const std::string file = path();
  std::lock_guard guard(processLock());
  // Without the lock a record written by another process at the same moment would be lost.
  auto fileLock = platform::FileLock::take(file);
  if (!fileLock) return lockNote(*fileLock.refusal);
  return rewrite(file, [&](Json& records) {
    for (const auto& removal : removals)
      records.push_back(encodeEntry({platform::newUUID(), Clock::now(), removal.category, removal.name, removal.bytes,
                                     removal.restore, removal.partial}));
    return true;
  });
}

// Readers need only the process lock: the file is replaced atomically, never written in place,
// and the journal is read first, so a compaction between the two reads finds its lines in the
// file (folding drops them there as read twice).
std::vector<HistoryEntry> all() {
  const std::string file = path();
  std::lock_guard guard(processLock());
  std::vector<Json> journal = readJournal(file);
  Json records = readStored(file).records;
  fold(records, journal);
  return decode(records);
}

// The lock file stays: removing it would let two processes hold "the" lock on different files.
void clear() {
  // Demonstration runs show the sample history; the real one is not theirs to clear.
  if (Demo::on()) return;
  const std::string file = path();
  std::lock_guard guard(processLock());
  auto fileLock = platform::FileLock::take(file);
  if (!fileLock) return;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  std::filesystem::remove(journalPath(file), ignored);
}

std::string withUnwritten(const std::string& sentence, const Unwritten& unwritten) {
  if (!unwritten) return sentence;
  std::string text = sentence;
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text + ", but the history couldn't be written: " + *unwritten + ".";
}

void keepFirst(Unwritten& kept, Unwritten next) {
  if (!kept) kept = std::move(next);
}

}  // namespace orvane::History
