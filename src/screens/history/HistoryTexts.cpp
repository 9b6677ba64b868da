#include "screens/history/HistoryTexts.h"

#include <QDateTime>
#include <QLocale>

#include "core/HistoryTally.h"
#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "ui/design/PlainText.h"

namespace orvane::screens {

namespace {

QDateTime local(TimePoint date) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

QString bytesText(ByteCount bytes) { return QString::fromStdString(byteFormatter(bytes)); }

// What went to the Trash and is still there is said apart from what was freed, in the footer and
// in each day's heading alike.
QString movedPart(const History::Tally& sums) {
  return sums.movedToTrash == 0 ? QString() : " · " + bytesText(sums.movedToTrash) + " moved to the Trash";
}

// The screen's counts are plain decimal ("5000 items"), a count of one agreeing with its noun.
QString plainCount(long long count) { return QString::number(count); }

QString plainCounted(long long count, std::string_view one, std::string_view many) {
  return plainCount(count) + " " + QString::fromUtf8(agreeing(count, one, many));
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
  return shownName(platform::displayPath(name, home));
}

QString summaryLine(const History::Read& history) {
  const History::Tally sums = History::tally(history.entries);
  // A history that let its oldest entries go says what it covers.
  const QString covered =
      history.cut ? " in the newest " + plainCounted(static_cast<long long>(history.entries.size()), "entry", "entries")
                  : " in total";
  QString line = "Freed " + bytesText(sums.freed) + covered + " · " + plainCounted(sums.items, "item", "items") +
                 movedPart(sums);
  if (sums.partial != 0) line += " · " + plainCount(sums.partial) + " partly removed";
  if (sums.unmeasured != 0) line += " · " + plainCount(sums.unmeasured) + " of unknown size";
  return line;
}

QString dayTotal(const DayGroup& day) {
  const History::Tally sums = History::tally(day.items);
  const QString covered =
      day.cut ? " in its newest " + plainCounted(static_cast<long long>(day.items.size()), "entry", "entries") : QString();
  return "Freed " + bytesText(sums.freed) + covered + movedPart(sums);
}

QString partialBadge(const HistoryEntry& entry) {
  if (entry.unmeasured) return "Cut short";
  return entry.partial && entry.bytes > 0 ? "Partly removed" : QString();
}

QString sizeText(const HistoryEntry& entry) {
  if (entry.putBack) return QString();
  return entry.unmeasured ? "Size unknown" : bytesText(entry.bytes);
}

// It may name where the item went, or where it went back to.
QString restoreText(const HistoryEntry& entry) { return shownName(History::hint(entry)); }

QString toolTip(const HistoryEntry& entry) {
  const QString hint = restoreText(entry);
  return hint.isEmpty() ? shownName(entry.name) : shownName(entry.name) + "\n" + hint;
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
