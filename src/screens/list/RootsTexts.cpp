/*
 * Builds the bar's texts from plain values: chip labels, the count on the "and N more" button and
 * one line per refused folder.
 */
#include "screens/list/RootsTexts.h"

#include <QStringList>

#include "platform/Paths.h"
#include "ui/Counted.h"
#include "ui/design/PlainText.h"

namespace orvane::screens::RootsTexts {

QString chipLabel(const std::string& path, const std::string& home) {
  // Only the exact home path reads Home; folders inside it take the tilde form.
  if (path == home) return "Home";
  return shownName(platform::tildeForm(path, home));
}

QString moreLabel(std::size_t hidden) {
  return "and " + groupedText(static_cast<long long>(hidden)) + " more";
}

QString additionMessage(const ProjectRoots::Addition& addition) {
  QStringList lines;
  for (const auto& refused : addition.refused)
    lines << shownName(ProjectRoots::refusalText(refused.path, refused.refusal, refused.detail));
  return lines.join("\n");
}

}  // namespace orvane::screens::RootsTexts
