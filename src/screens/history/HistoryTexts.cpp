#include "screens/history/HistoryTexts.h"

#include <limits>

#include <QDateTime>
#include <QLocale>

#include "platform/Format.h"
#include "providers/developer/ProviderKit.h"
#include "ui/Counted.h"
#include "ui/design/PlainText.h"

namespace orvane::screens {

namespace {

QDateTime local(TimePoint date) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

}  // namespace

QString dayHeading(TimePoint day) { return QLocale().toString(local(day).date(), QLocale::LongFormat); }

// Some locales' short style (the C locale's among them) still writes seconds; a time of day in a
// list of removals doesn't need them.
QString timeOfDay(TimePoint date) {
  const QLocale locale;
  QString format = locale.timeFormat(QLocale::ShortFormat);
  format.remove(":ss");
  return locale.toString(local(date).time(), format);
}

// A sibling of the home folder ("/home/ann2" beside "/home/ann") is not inside it, so it keeps its
// name rather than reading "~2".
QString displayName(const std::string& name, const std::string& home) {
  return shownName(ProviderKit::displayPath(name, home));
}

// The figures come from a file anyone could have edited; a sum past the range stops at its end.
ByteCount totalBytes(const std::vector<HistoryEntry>& entries) {
  ByteCount sum = 0;
  for (const HistoryEntry& entry : entries)
    if (__builtin_add_overflow(sum, entry.bytes, &sum))
      sum = entry.bytes > 0 ? std::numeric_limits<ByteCount>::max() : std::numeric_limits<ByteCount>::min();
  return sum;
}

std::vector<HistoryEntry> stillAway(const std::vector<HistoryEntry>& entries) {
  std::vector<HistoryEntry> kept;
  for (const HistoryEntry& entry : entries)
    if (!entry.putBack) kept.push_back(entry);
  return kept;
}

// Orvane's moves to the Trash say so in their hint; what they hold stays on disk until the Trash
// is emptied, and that emptying is recorded on its own.
bool movedToTrash(const HistoryEntry& entry) { return entry.restore && entry.restore->starts_with("In the Trash"); }

QString summaryLine(const std::vector<HistoryEntry>& entries) {
  std::vector<HistoryEntry> freed, trashed;
  for (const HistoryEntry& entry : entries) {
    if (!movedToTrash(entry)) freed.push_back(entry);
    else if (!entry.putBack) trashed.push_back(entry);
  }
  QString line = "Freed " + QString::fromStdString(byteFormatter(totalBytes(freed))) + " in total · " +
                 countedText(static_cast<long long>(entries.size()), "item", "items");
  if (!trashed.empty()) line += " · " + QString::fromStdString(byteFormatter(totalBytes(trashed))) + " moved to the Trash";
  return line;
}

QString restoreText(const HistoryEntry& entry) {
  if (entry.putBack) return "Put back from the Trash";
  return shownName(entry.restore.value_or(""));  // it may name where the item went
}

QString historyTitle() { return "History"; }
QString emptyTitle() { return "Nothing cleaned yet"; }
QString emptyMessage() { return "Everything Orvane removes is listed here, with how to get it back."; }
QString refreshTitle() { return "Refresh"; }
QString clearTitle() { return "Clear History"; }
QString clearQuestion() { return "Clear the cleanup history?"; }
QString clearMessage() { return "This only clears the list; nothing on disk changes."; }
QString clearAction() { return "Clear"; }

}  // namespace orvane::screens
