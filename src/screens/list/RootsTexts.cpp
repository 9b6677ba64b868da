#include "screens/list/RootsTexts.h"

#include <QLocale>
#include <QStringList>

namespace orvane::RootsTexts {

QString chipLabel(const std::string& path, const std::string& home) {
  if (path == home) return "Home";
  if (!home.empty() && path.rfind(home, 0) == 0) return QString::fromStdString("~" + path.substr(home.size()));
  return QString::fromStdString(path);
}

QString moreLabel(std::size_t hidden) {
  return "and " + QLocale().toString(static_cast<qulonglong>(hidden)) + " more";
}

QString additionMessage(const ProjectRoots::Addition& addition, const std::string& home) {
  QStringList lines;
  for (const auto& refused : addition.refused)
    lines << QString::fromStdString(ProjectRoots::refusalText(refused.path, refused.refusal));
  for (const auto& replaced : addition.replaced) {
    QStringList previous;
    for (const auto& root : replaced.previous) previous << chipLabel(root, home);
    lines << "Searching " + chipLabel(replaced.added, home) + " instead of " + previous.join(", ") +
                 ", so no folder is searched twice.";
  }
  return lines.join("\n");
}

}  // namespace orvane::RootsTexts
