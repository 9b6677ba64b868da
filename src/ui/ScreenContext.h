#pragma once

#include <functional>
#include <memory>

#include "sources/Pane.h"

class QWidget;

namespace orvane {

struct Services;
struct Source;
struct WindowModels;

// What a screen is handed when the main window builds it. Screens reach the core only through
// these models and callbacks.
struct ScreenContext {
  Pane pane = Pane::overview;
  const Source* row = nullptr;               // the pane's row in the table of sources
  WindowModels* models = nullptr;            // shared with every other screen of the window
  std::shared_ptr<const Services> services;  // the window's (models->services); set by every window
  std::function<void()> onChange;            // re-reads the disk figures after a removal
  std::function<void(Pane)> selectPane;      // the dashboard switches the screen through it
  std::function<void()> dismiss;             // the onboarding sheet closes itself through it
  std::function<void()> openSettings;        // opens the settings window (the dashboard's "Set Up…")
};

// Builds a screen's widget, parented to `parent`.
using ScreenFactory = std::function<QWidget*(const ScreenContext& context, QWidget* parent)>;

}  // namespace orvane
