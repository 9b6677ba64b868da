#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/History.h"
#include "platform/Format.h"
#include "platform/Held.h"

// The history's records as its file and its journal hold them, and the newest of them as the file
// and then its journal are read. Shared by History's own source files only.
namespace orvane::History::Records {

using Json = nlohmann::ordered_json;  // keeps the keys in field order in the file

std::string encode(const Json& record);
bool isText(const Json& object, const char* key);
ByteCount expectedOf(const Json& opening);
Json identityJson(const std::optional<platform::Identity>& identity);
std::optional<platform::Identity> identityFrom(const Json& stored);
std::vector<HistoryEntry> decode(const Json& records);
void markSpelling(Json& object, const std::string& name, const std::optional<std::string>& restore);
Json encodeEntry(const HistoryEntry& entry);

// What went of a removal cut short.
struct Went {
  enum class Kind {
    nothing,  // its paths hold all the list said: no record
    part,
    whole,    // its paths hold nothing any more
    unknown,  // a path holds another item now, or can't be measured: `bytes` tells nothing
    // Its item is still whole under a name of Orvane's own and couldn't go back to its name yet:
    // no record, and its opening stays in the journal (marked "pending") for the next compaction.
    pending,
  };
  Kind kind = Kind::unknown;
  ByteCount bytes = 0;
};

// What a history let go of its oldest records to stay within its limits: whether any went, and the
// date of the newest of them where it is known. The file stays a plain list of records, as every
// reader of it expects: the oldest record it keeps says so under `key`, {"newest": date} ("newest"
// left out where it isn't known), a key other readers pass over. Earlier builds said so in the
// file's first element instead, {"dropped": true, "newest": date}, which is read too.
struct Cut {
  static constexpr const char* key = "droppedBefore";

  bool any = false;
  std::optional<TimePoint> newest;

  // A record let go.
  void add(const Json& record) {
    any = true;
    later(record, "date");
  }
  // Takes in the element that says so as earlier builds kept it; false for any other.
  bool read(const Json& element) {
    if (!element.is_object() || element.contains("id") || !element.contains("dropped")) return false;
    any = true;
    later(element, "newest");
    return true;
  }
  // Takes in, and takes out, what a record says of those let go before it.
  void take(Json& record) {
    if (!record.is_object()) return;
    const auto found = record.find(key);
    if (found == record.end()) return;
    if (found->is_object()) {
      any = true;
      later(*found, "newest");
    }
    record.erase(found);
  }
  // The oldest record kept, saying what went before it.
  Json said(Json record) const {
    Json cut = Json::object();
    if (newest) cut["newest"] = platform::isoDate(*newest);
    record[key] = std::move(cut);
    return record;
  }

 private:
  void later(const Json& object, const char* field) {
    TimePoint date;
    if (isText(object, field) && platform::parseIsoDate(object[field].get<std::string>(), date) && (!newest || date > *newest))
      newest = date;
  }
};

std::string encodeNewest(const Json& records, Cut cut);

// Whether an opening kept in the journal waits for its item to be put back (Went::Kind::pending).
bool pending(const Json& opening);

// The newest records, oldest first, as the file and then its journal are read: at most `limit` of
// them in at most `readLimit` bytes of their text, so a file or a journal of any length is read in
// bounded memory. Each record is kept whole whether this version decodes it or not, so a record
// written by a newer Orvane or damaged by hand survives every later write.
class Newest {
 public:
  // A record of the file, as it stands; what says older ones were let go is kept apart.
  void keep(Json record, std::size_t size);

  // A line of the journal. A record the file already holds (a compaction that wrote the file but
  // was stopped before it emptied the journal) is not added twice, and marking twice marks once:
  // folding is idempotent. An opening waits for its record or close, which end it.
  void fold(Json line, std::size_t size);

  // What became of the openings left without their record or close, once every line is read. One
  // whose process still runs (`live`) is in flight, and its line is handed back for the journal to
  // keep; any other was cut short and becomes the record of what `went` says went, if anything did,
  // or, where `went` says it is pending, is handed back marked so (`pending`).
  std::vector<std::string> settle(const std::function<bool(std::uint64_t mark)>& live,
                                  const std::function<Went(const Json& opening)>& went);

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
  void push(Json record, std::size_t size, std::optional<std::string> id);

  // As many openings as the file holds records, in as many bytes: a journal of openings alone reads
  // in bounded memory too.
  void opens(const std::string& id, Json line, std::size_t size);

  void ends(const std::string& id);

  void dropOldest();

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

}  // namespace orvane::History::Records
