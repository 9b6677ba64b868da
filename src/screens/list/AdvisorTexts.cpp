#include "screens/list/AdvisorTexts.h"

#include <algorithm>

#include <QLocale>

#include "platform/Format.h"
#include "platform/Names.h"

namespace orvane::AdvisorTexts {

namespace {

constexpr ByteCount worthSwitching = 500'000'000;

QString sized(ByteCount bytes) { return QString::fromStdString(byteFormatter(bytes)); }

}  // namespace

Explanation explain(const AdvisorReport& report) {
  const ByteCount dup = report.duplicatedTotal, unique = report.uniqueTotal;
  if (dup >= 1 && dup - unique < worthSwitching) {
    // Only a volume that can clone files lets copies share blocks; elsewhere real space is each
    // copy's own, and little to save means few packages in common.
    const QString why = report.clonesPossible
                            ? "Their node_modules are likely already " +
                                  QString::fromStdString(platform::facilityNames().cloneKind) + " clones."
                            : "On this volume each copy takes its own space, so your projects simply share few "
                              "packages.";
    return {.kind = Explanation::Kind::notWorthIt,
            .body = "Your npm, Yarn and Bun projects use " + sized(dup) +
                    " of real space, about what one shared copy of each package would take, so switching to pnpm "
                    "wouldn't save much. " +
                    why};
  }
  if (dup != 0) {
    return {.kind = Explanation::Kind::saving,
            .headline = "Switching to pnpm could save about " + sized(std::max<ByteCount>(dup - unique, 0)),
            .body = "Your npm, Yarn and Bun projects keep " + sized(dup) + " in node_modules, made of " +
                    QLocale().toString(static_cast<qlonglong>(report.packages)) +
                    " package copies. pnpm keeps one shared copy of each package version (about " + sized(unique) +
                    " here) and links it into every project.",
            .howTo = "To switch a project: delete node_modules and its lockfile's install, then run "
                     "<code>pnpm import &amp;&amp; pnpm install</code>."};
  }
  return {.kind = Explanation::Kind::nothing,
          .body = "Your JavaScript projects already use pnpm, or none were found. Nothing to suggest."};
}

QString progressText(long packages) {
  return "Reading packages… " + QLocale().toString(static_cast<qlonglong>(packages));
}

}  // namespace orvane::AdvisorTexts
