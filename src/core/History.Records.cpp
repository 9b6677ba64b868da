#include "core/History.Records.h"

#include <algorithm>
#include <cctype>

#include "core/HistoryText.h"
#include "platform/Text.h"

namespace orvane::History::Records {

namespace {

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

// A count of bytes a record or an opening holds under `key`, never below nothing; what lacks it
// holds nothing.
ByteCount bytesIn(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return 0;
  if (found->is_number_unsigned())
    return static_cast<ByteCount>(std::min<std::uint64_t>(found->get<std::uint64_t>(), INT64_MAX));
  return std::max<ByteCount>(found->get<ByteCount>(), 0);
}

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

}  // namespace

// A record's name and hint are made UTF-8 as they are recorded (spelt, HistoryText.h); anything else
// that isn't (a path an opening measures) has such bytes become U+FFFD rather than losing the entry.
std::string encode(const Json& record) { return record.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool isText(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }

// An opening's field, else what an opening lacking it counts as.
ByteCount expectedOf(const Json& opening) { return bytesIn(opening, "expected"); }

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

// The file's text: the newest records within the count and the byte limit, oldest first, a plain
// list of them. Where older ones were let go (by now or earlier), the oldest kept says so. Each
// record is encoded once and the list joined as a compact dump writes it.
std::string encodeNewest(const Json& records, Cut cut) {
  constexpr std::size_t cutRoom = 64;  // what says older records went: `,"droppedBefore":{"newest":"<date>"}`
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
  // Said by the oldest kept that is an object: a record written by hand may be anything.
  if (cut.any)
    for (std::size_t oldest = unkept; oldest < records.size(); ++oldest)
      if (records[oldest].is_object()) {
        kept[records.size() - 1 - oldest] = encode(cut.said(records[oldest]));
        break;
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

bool pending(const Json& opening) {
  const auto found = opening.find("pending");
  return found != opening.end() && found->is_boolean() && found->get<bool>();
}

void Newest::keep(Json record, std::size_t size) {
  if (cut_.read(record)) return;
  cut_.take(record);
  auto id = idOf(record);
  push(std::move(record), size, std::move(id));
}

void Newest::fold(Json line, std::size_t size) {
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

std::vector<std::string> Newest::settle(const std::function<bool(std::uint64_t mark)>& live,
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
    if (gone.kind == Went::Kind::pending) {
      Json kept = opening;
      kept["pending"] = true;
      inFlight.push_back(encode(kept));
      continue;
    }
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

void Newest::push(Json record, std::size_t size, std::optional<std::string> id) {
  records_.push_back(std::move(record));
  sizes_.push_back(size);
  bytes_ += size;
  // A deque keeps its elements in place as it grows at one end and shrinks at the other.
  if (id) byId_[*id] = &records_.back();
  while (records_.size() > limit || bytes_ > readLimit) dropOldest();
}

void Newest::opens(const std::string& id, Json line, std::size_t size) {
  if (byId_.contains(id) || opened_.contains(id)) return;
  if (opened_.size() >= limit || openedBytes_ + size > readLimit) return;
  opened_.emplace(id, Opening{openings_++, size, std::move(line)});
  openedBytes_ += size;
}

void Newest::ends(const std::string& id) {
  auto found = opened_.find(id);
  if (found == opened_.end()) return;
  openedBytes_ -= found->second.size;
  opened_.erase(found);
}

void Newest::dropOldest() {
  cut_.add(records_.front());
  if (auto id = idOf(records_.front()); id) {
    auto held = byId_.find(*id);
    if (held != byId_.end() && held->second == &records_.front()) byId_.erase(held);
  }
  bytes_ -= sizes_.front();
  records_.pop_front();
  sizes_.pop_front();
}

}  // namespace orvane::History::Records
