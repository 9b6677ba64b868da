#pragma once

#include <map>

#include "ui/ScreenContext.h"

namespace orvane {

// The kinds of content the window shows: one per screen that has its own widget, one for all the
// catalogue's cleanup lists, and the onboarding sheet's content.
enum class ScreenKind { overview, list, lens, trash, history, onboarding };
ScreenKind screenKind(Pane pane);

// One factory per kind, each from its own folder under src/screens/.
const std::map<ScreenKind, ScreenFactory>& screenFactories();

// A kind without a factory is a programming error: the process stops, naming the kind.
QWidget* makeScreen(ScreenKind kind, const ScreenContext& context, QWidget* parent);

}  // namespace orvane
