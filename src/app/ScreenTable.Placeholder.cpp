#include <QWidget>

#include "app/ScreenTable.h"
#include "app/design/EmptyState.h"

namespace orvane {

// Until a screen's own widget is built, the window shows its title and what it is for, so every
// screen can be reached and photographed.
QWidget* makePlaceholder(ScreenKind, const ScreenContext& context, QWidget* parent) {
  const PaneLabel label = paneLabel(context.pane);
  const QString blurb = context.row ? QString::fromStdString(context.row->blurb) + "\n\n" : QString();
  auto* placeholder = new EmptyState(label.symbol, QString::fromStdString(label.title),
                                     blurb + "This screen is not part of this build yet.", std::nullopt, nullptr,
                                     parent);
  placeholder->setObjectName("placeholder");
  return placeholder;
}

}  // namespace orvane
