#include "screens/list/ListTexts.h"

#include <algorithm>

#include "core/OrvPane.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "ui/Counted.h"
#include "ui/design/PlainText.h"

namespace orvane::screens::ListTexts {

namespace {

QString sized(ByteCount bytes) { return QString::fromStdString(byteFormatter(bytes)); }

}  // namespace

QString caption(const CaptionInput& input) {
  if (input.busy) {
    const int of = std::max(input.progress, input.selectedCount);
    return QString("Working… %1 of %2 done").arg(input.progress).arg(of);
  }
  if (input.loaded) {
    return QString(input.junk ? "can be freed" : "in total") + " · " + countedText(input.itemCount, "item", "items") +
           " · scanned in " + QString::asprintf("%.1f", input.scanTime) + " s";
  }
  if (input.cached) {
    return "Last time: " + sized(input.cached->bytes) + " in " + countedText(input.cached->items, "item", "items") +
           ", " + QString::fromStdString(ago(input.cached->date)) + ". Updating…";
  }
  return "Looking for things you can safely remove";
}

QString headerValue(bool loaded, ByteCount total) { return loaded ? sized(total) : QString("Scanning…"); }

QString singleTitle(const std::string& label, const std::string& itemName) {
  return QString::fromStdString(label + ": ") + shownName(itemName) + "?";
}

QString selectionTitle(const std::string& actionLabel, int count, ByteCount bytes) {
  return QString::fromStdString(actionLabel + " " + counted(count, "item", "items") + " (") + sized(bytes) + ")?";
}

QString confirmMessage(const std::vector<std::string>& warnings) {
  const QString closing =
      "This can't be undone, but everything listed here can be rebuilt, reinstalled or re-downloaded.";
  if (warnings.empty()) return closing;
  constexpr std::size_t shown = 6;
  QString text = "Heads up:";
  for (std::size_t i = 0; i < warnings.size() && i < shown; ++i) text += "\n• " + shownName(warnings[i]);
  if (warnings.size() > shown) text += "\n• …and " + groupedText(static_cast<long long>(warnings.size() - shown)) + " more";
  return text + "\n\n" + closing;
}

QString allClearMessage(const std::optional<std::string>& note, const std::string& blurb) {
  if (note) return shownName(*note);
  return "Nothing to clean here right now. " + QString::fromStdString(blurb);
}

std::string resultSymbol(const std::string& message) {
  return message.find("failed") != std::string::npos ? "exclamationmark.triangle" : "checkmark.circle";
}

QString selectAllTitle(bool allSelected) { return allSelected ? "Deselect All" : "Select All"; }

QString rescan() { return "Rescan"; }
QString scan() { return "Scan"; }
QString allClear() { return "All clear"; }
QString scanAgain() { return "Scan Again"; }
QString copyPath() { return "Copy Path"; }
QString removeItem() { return "Remove This Item"; }
QString removeLabel() { return "Remove"; }

QString advisorTitle() { return "Package manager advisor"; }
QString done() { return "Done"; }
QStringList advisorColumns() { return {"Project", "Package manager", "node_modules (real space)"}; }

}  // namespace orvane::screens::ListTexts
