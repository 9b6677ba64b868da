#pragma once

#include <functional>

#include <QPalette>

class QWidget;

// Colours a widget takes from the palette when it is made (a tinted symbol, a text tone, a shade
// set apart, a style sheet) would stay in the old appearance when the desktop turns light or dark.
// The windows stay as they are then (a dialog, a menu or a drag open on them included): the new
// palette goes out to every widget, and what colours itself from the palette does so again.
namespace orvane {

// Runs `apply` on `widget` now, again after every change of its palette, and again once a new
// application palette has reached every widget. `key` names one colouring of the widget: applying
// another under the same key replaces it (a label that shows another symbol), and `apply` may set
// the widget's own palette without running again.
void followPalette(QWidget* widget, const char* key, std::function<void(QWidget*)> apply);

// The palette `widget` would have without the roles it sets itself: its parent's, or the
// application's for a window. A colour derived from the palette is derived from this one, or a
// tone set once would be taken as the base of the next. In its colours for an enabled widget, as
// normalPalette: a disabled one is drawn dimmed from them.
QPalette inheritedPalette(const QWidget* widget);
// The widget's own palette in its colours for an enabled widget, whatever state it is in.
QPalette normalPalette(const QWidget* widget);

// Makes `palette` the application's and sees that every widget takes it: Qt 6.4 hands it down from
// the windows but passes over widgets under a style sheet (a link, a segmented control), which are
// told here, parents first, once the windows have it; then every colouring above runs again, each
// after its parent's.
void setApplicationPalette(const QPalette& palette);

}  // namespace orvane
