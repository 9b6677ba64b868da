#include "screens/list/RootsTexts.h"

#include <QStringList>

#include "ui/Counted.h"
#include "ui/design/PlainText.h"

namespace orvane::screens::RootsTexts {

QString chipLabel(const std::string& path, const std::string& home) {
  if (path == home) return "Home";
  if (!home.empty() && path.rfind(home, 0) == 0) return shownName("~" + path.substr(home.size()));
  return shownName(path);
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
