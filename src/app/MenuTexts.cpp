/*
 * Returns the fixed English texts of the main window's menus and of the manual and About boxes,
 * each as a new QString; an ampersand marks the letter used as the menu's keyboard accelerator.
 * Only aboutText builds its text from its arguments.
 */
#include "app/MenuTexts.h"

namespace orvane::MenuTexts {

QString file() { return "&File"; }
QString closeWindow() { return "&Close Window"; }
QString quit() { return "&Quit"; }
QString edit() { return "&Edit"; }
QString settings() { return "&Settings…"; }
QString help() { return "&Help"; }
QString guides() { return "Orvane &Guides"; }
QString contactSupport() { return "Contact &Support…"; }
QString checkForUpdates() { return "Check for &Updates…"; }
QString about() { return "&About Orvane"; }
QString manual() { return "Orvane &Manual"; }
QString manualTitle() { return "Orvane Manual"; }
// Shown by the manual's box when the opener fails to start or exits other than normally with code
// 0.
QString manualUnavailable() {
  return "No help browser on this system opens manual pages. The manual installed with Orvane reads in a "
         "terminal:\n\nman orvane";
}
QString manualPending() {
  return "The manual was handed to the desktop's opener, which hasn't finished yet. If no window shows it, the "
         "manual installed with Orvane reads in a terminal:\n\nman orvane";
}

QString aboutTitle() { return "About Orvane"; }

// The version line, a blank line, then the description; with checksForUpdates false, a third
// paragraph about the package manager follows.
QString aboutText(const std::string& versionLine, bool checksForUpdates) {
  QString text = QString::fromStdString(versionLine) + "\n\nDisk cleanup for software developers.";
  if (!checksForUpdates)
    text += "\n\nNew versions come from the package manager that installed Orvane, with your system's other updates.";
  return text;
}

QString supportSubject() { return "Orvane support"; }

}  // namespace orvane::MenuTexts
