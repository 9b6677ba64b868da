#pragma once

#include <string>

#include <QString>

// The main window's menu bar, laid out as GNOME's and KDE's programs share it: File, Edit, Help.
namespace orvane::MenuTexts {

QString file();
QString closeWindow();
QString quit();
QString edit();
QString settings();
QString help();
QString guides();
QString contactSupport();
QString checkForUpdates();
QString about();
QString manual();  // "Orvane &Manual"
// Where no help browser opens the manual: what else shows it.
QString manualTitle();
QString manualUnavailable();
// Asked again while the opener hasn't finished: what else shows it.
QString manualPending();

// The About box: the version line, what Orvane is and, in a build that checks for no updates of its
// own, that the package manager that installed it brings them.
QString aboutTitle();
QString aboutText(const std::string& versionLine, bool checksForUpdates);
QString supportSubject();  // of the mail Contact Support opens

}  // namespace orvane::MenuTexts
