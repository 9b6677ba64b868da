#include "core/History.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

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
  Stored stored = readStored(file);
  // What can't be read as records is moved aside, never overwritten; when even that fails the
  // records are dropped rather than the file.
  if (stored.damaged && !platform::setAside(file)) return file + " can't be read and couldn't be moved aside";
  Json& records = stored.records;
  for (const auto& removal : removals)
    records.push_back(encodeEntry({platform::newUUID(), Clock::now(), removal.category, removal.name, removal.bytes,
                                   removal.restore, removal.partial}));
  auto written = platform::writeFileAtomically(file, encodeNewest(records));
  if (!written) return std::string(std::strerror(written.error));
  return std::nullopt;
}

// Readers need only the process lock: the file is replaced atomically, never written in place.
std::vector<HistoryEntry> all() {
  const std::string file = path();
  std::lock_guard guard(processLock());
  return decode(readStored(file).records);
}

// The record is changed in place among the others as they stand, so what this version can't
// decode survives the rewrite as it does a new entry.
void markPutBack(const std::vector<std::string>& ids) {
  if (Demo::on() || ids.empty()) return;
  const std::set<std::string> wanted(ids.begin(), ids.end());
  const std::string file = path();
  std::lock_guard guard(processLock());
  auto fileLock = platform::FileLock::take(file);
  if (!fileLock) return;
  Stored stored = readStored(file);
  if (stored.damaged) return;
  bool marked = false;
  for (auto& object : stored.records) {
    if (!object.is_object() || !isText(object, "id")) continue;
    auto id = canonicalUUID(object["id"].get<std::string>());
    if (!id || !wanted.count(*id)) continue;
    object["putBack"] = true;
    marked = true;
  }
  if (marked) platform::writeFileAtomically(file, encode(stored.records));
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
