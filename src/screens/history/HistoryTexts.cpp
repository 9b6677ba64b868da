#include "screens/history/HistoryTexts.h"

#include <QDateTime>
#include <QLocale>

#include "core/HistoryTally.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "providers/developer/ProviderKit.h"
#include "ui/Counted.h"
#include "ui/design/PlainText.h"

namespace orvane::screens {

namespace {

QDateTime local(TimePoint date) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

QString bytesText(ByteCount bytes) { return QString::fromStdString(byteFormatter(bytes)); }

// What went to the Trash is said apart from what was freed, in the footer and in each day's
// heading alike: a file moved there and later emptied is freed once, by its emptying.
QString movedPart(const History::Tally& sums) {
  return sums.movedToTrash == 0 ? QString() : " · " + bytesText(sums.movedToTrash) + " moved to the Trash";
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

QString summaryLine(const std::vector<HistoryEntry>& entries) {
  const History::Tally sums = History::tally(entries);
  // A history as long as it gets has let its oldest entries go, and says what it covers.
  const QString covered =
      History::full(entries.size()) ? " in the newest " + groupedText(History::limit) + " entries" : " in total";
  QString line = "Freed " + bytesText(sums.freed) + covered + " · " + countedText(sums.items, "item", "items") +
                 movedPart(sums);
  if (sums.partial != 0) line += " · " + QString::number(sums.partial) + " partly removed";
  if (sums.unmeasured != 0) line += " · " + QString::number(sums.unmeasured) + " of unknown size";
  return line;
}

QString dayTotal(const std::vector<HistoryEntry>& entries) {
  const History::Tally sums = History::tally(entries);
  return "Freed " + bytesText(sums.freed) + movedPart(sums);
}

QString partialBadge(const HistoryEntry& entry) {
  if (entry.unmeasured) return "Cut short";
  return entry.partial && entry.bytes > 0 ? "Partly removed" : QString();
}

QString sizeText(const HistoryEntry& entry) {
  if (entry.putBack) return QString();
  return entry.unmeasured ? "Size unknown" : bytesText(entry.bytes);
}

QString restoreText(const HistoryEntry& entry) {
  if (entry.putBack && entry.putBackAs)
    return "Put back from the Trash as " + shownName(platform::lastComponent(*entry.putBackAs));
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
