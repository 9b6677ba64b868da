#include "screens/list/AdvisorTexts.h"

#include <algorithm>

#include <QLocale>
#include <QStringList>

#include "platform/Format.h"
#include "platform/Names.h"

namespace orvane::screens::AdvisorTexts {

namespace {

constexpr ByteCount worthSwitching = 500'000'000;

QString sized(ByteCount bytes) { return QString::fromStdString(byteFormatter(bytes)); }

QString cloneKind() { return QString::fromStdString(platform::facilityNames().cloneKind); }

// The managers of the listed projects that pnpm would replace, as the table under the text names
// them: "npm", "npm and Yarn". All three where a project mixes managers (its row can't say which)
// or nothing is listed to tell.
QString replacedManagers(const std::vector<AdvisorRow>& rows) {
  const std::pair<const char*, const char*> names[] = {{"npm", "npm"}, {"yarn", "Yarn"}, {"bun", "Bun"}};
  const bool mixed = std::any_of(rows.begin(), rows.end(), [](const AdvisorRow& row) { return row.manager == "mixed"; });
  QStringList found;
  for (const auto& [manager, name] : names)
    if (mixed || std::any_of(rows.begin(), rows.end(), [&](const AdvisorRow& row) { return row.manager == manager; }))
      found << name;
  if (found.isEmpty()) found = {"npm", "Yarn", "Bun"};
  const QString last = found.takeLast();
  return found.isEmpty() ? last : found.join(", ") + " and " + last;
}

// Nothing duplicated: nothing listed, only pnpm's projects, or node_modules that free nothing.
Explanation nothingToSuggest(const AdvisorReport& report) {
  const auto& rows = report.rows;
  QString body;
  if (rows.empty())
    body = "No node_modules folders were found in your projects.";
  else if (std::all_of(rows.begin(), rows.end(), [](const AdvisorRow& row) { return row.manager == "pnpm"; }))
    body = "Your JavaScript projects already use pnpm.";
  else
    body = "Your " + replacedManagers(rows) +
           " projects' node_modules take no real space of their own, so switching to pnpm wouldn't save any." +
           (report.clonesPossible ? " Their files are likely " + cloneKind() + " clones of other copies." : "");
  return {.kind = Explanation::Kind::nothing, .body = body + " Nothing to suggest."};
}

}  // namespace

Explanation explain(const AdvisorReport& report) {
  const ByteCount dup = report.duplicatedTotal, unique = report.uniqueTotal;
  const QString projects = "Your " + replacedManagers(report.rows) + " projects ";
  if (dup >= 1 && dup - unique < worthSwitching) {
    // Only a volume that can clone files lets copies share blocks; elsewhere real space is each
    // copy's own, and little to save means few packages in common.
    const QString why = report.clonesPossible
                            ? "Their node_modules are likely already " + cloneKind() + " clones."
                            : "On this volume each copy takes its own space, so your projects simply share few "
                              "packages.";
    return {.kind = Explanation::Kind::notWorthIt,
            .body = projects + "use " + sized(dup) +
                    " of real space, about what one shared copy of each package would take, so switching to pnpm "
                    "wouldn't save much. " +
                    why};
  }
  if (dup != 0) {
    return {.kind = Explanation::Kind::saving,
            .headline = "Switching to pnpm could save about " + sized(std::max<ByteCount>(dup - unique, 0)),
            .body = projects + "keep " + sized(dup) + " in node_modules, made of " +
                    QLocale().toString(static_cast<qlonglong>(report.packages)) +
                    " package copies. pnpm keeps one shared copy of each package version (about " + sized(unique) +
                    " here) and links it into every project.",
            .howTo = "To switch a project: delete node_modules and its lockfile's install, then run "
                     "<code>pnpm import &amp;&amp; pnpm install</code>."};
  }
  return nothingToSuggest(report);
}

QString progressText(long packages) {
  return "Reading packages… " + QLocale().toString(static_cast<qlonglong>(packages));
}

}  // namespace orvane::screens::AdvisorTexts
