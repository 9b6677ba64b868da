#pragma once

#include <functional>
#include <map>

#include "app/Screens.h"
#include "app/WindowModels.h"

class QWidget;

namespace orvane {

// What a screen is handed when the main window builds it. Screens reach the core only through
// these models and callbacks.
struct ScreenContext {
  Pane pane = Pane::overview;
  const OrvScreen* row = nullptr;            // the catalogue row, for the cleanup list screens
  WindowModels* models = nullptr;            // shared with every other screen of the window
  std::function<void()> onChange;            // re-reads the disk figures after a removal
  std::function<void(Pane)> selectPane;      // the dashboard switches the screen through it
  std::function<void()> dismiss;             // the onboarding sheet closes itself through it
  std::function<void()> openSettings;        // opens the settings window (the dashboard's "Set Up…")
};

// The kinds of content the window shows: one per screen that has its own widget, one for all the
// catalogue's cleanup lists, and the onboarding sheet's content.
enum class ScreenKind { overview, list, lens, trash, history, onboarding };
ScreenKind screenKind(Pane pane);

// Builds a screen's widget, parented to `parent`.
using ScreenFactory = std::function<QWidget*(const ScreenContext& context, QWidget* parent)>;

// One factory per kind, each from its own folder under src/screens/.
const std::map<ScreenKind, ScreenFactory>& screenFactories();

// A kind without a factory is a programming error: the process stops, naming the kind.
QWidget* makeScreen(ScreenKind kind, const ScreenContext& context, QWidget* parent);

}  // namespace orvane
