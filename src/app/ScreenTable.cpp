#include "app/ScreenTable.h"

#include <QtGlobal>

#include "screens/history/HistoryView.h"
#include "screens/onboarding/OnboardingView.h"
#include "screens/overview/OverviewView.h"
#include "screens/lens/LensView.h"
#include "screens/trash/TrashView.h"

// Each screen's folder adds its header here and its line to the table below.
#include "screens/list/ListScreen.h"

namespace orvane {

const std::map<ScreenKind, ScreenFactory>& screenFactories() {
  static const std::map<ScreenKind, ScreenFactory> factories = {
      {ScreenKind::list, screens::makeListScreen},
      {ScreenKind::overview, screens::makeOverview},
      {ScreenKind::history, screens::makeHistory},
      {ScreenKind::onboarding, screens::makeOnboarding},
      {ScreenKind::lens, screens::makeLensScreen},
      {ScreenKind::trash, screens::makeTrashScreen},
  };
  return factories;
}

ScreenKind screenKind(Pane pane) {
  switch (pane) {
    case Pane::overview: return ScreenKind::overview;
    case Pane::lens: return ScreenKind::lens;
    case Pane::trash: return ScreenKind::trash;
    case Pane::history: return ScreenKind::history;
    default: return ScreenKind::list;
  }
}

QWidget* makeScreen(ScreenKind kind, const ScreenContext& context, QWidget* parent) {
  auto found = screenFactories().find(kind);
  if (found == screenFactories().end()) qFatal("No factory builds screen kind %d", static_cast<int>(kind));
  return found->second(context, parent);
}

}  // namespace orvane
