#include "screens/list/RootsTexts.h"

#include <QLocale>
#include <QStringList>

namespace orvane::screens::RootsTexts {

QString chipLabel(const std::string& path, const std::string& home) {
  if (path == home) return "Home";
  if (!home.empty() && path.rfind(home, 0) == 0) return QString::fromStdString("~" + path.substr(home.size()));
  return QString::fromStdString(path);
}

QString moreLabel(std::size_t hidden) {
  return "and " + QLocale().toString(static_cast<qulonglong>(hidden)) + " more";
}

QString additionMessage(const ProjectRoots::Addition& addition) {
  QStringList lines;
  for (const auto& refused : addition.refused)
    lines << QString::fromStdString(ProjectRoots::refusalText(refused.path, refused.refusal));
  return lines.join("\n");
}

}  // namespace orvane::screens::RootsTexts
