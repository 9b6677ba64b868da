/*
 * Supplies the settings window's fixed texts as functions that return a fresh QString on each
 * call. The texts that name the machine or the cleanup kinds read them from
 * platform::facilityNames every time, so they use the platform's wording. The few functions with
 * parameters splice in the value they are given: an error, a link, folders or an address.
 */
#include "app/SettingsTexts.h"

#include "platform/Names.h"

namespace orvane::SettingsTexts {

namespace {
// A short alias for the platform's names. computer() converts their word for the machine on each
// call, and three texts use it.
const platform::FacilityNames& names() { return platform::facilityNames(); }
QString computer() { return QString::fromStdString(names().computer); }
}  // namespace

QString windowTitle() { return "Orvane Settings"; }
QString generalTab() { return "General"; }
QString automationTab() { return "Automation"; }
QString updatesTab() { return "Updates"; }
QString privacyTab() { return "Privacy"; }

QString login() { return "Open Orvane at login"; }
// `on` picks the verb and the error follows as given. For example, on = true with error "no such
// file" gives "Couldn't turn this on: no such file.".
QString loginFailed(bool on, const std::string& error) {
  return QString(on ? "Couldn't turn this on: " : "Couldn't turn this off: ") + QString::fromStdString(error) + ".";
}
QString trayIcon() { return "Show an icon in the system tray"; }
QString trayShowsFree() { return "Show free space in the tray icon's tooltip"; }
QString noTray() { return "This desktop shows no system tray, so no icon appears and Orvane quits with its last window."; }
QString lowSpace() { return "Warn me when free space drops below"; }
QString gigabytes() { return " GB"; }

QString rulesHeading() { return "Automatic cleanup"; }
QString ruleSmartClean() { return QString::fromStdString("Clear " + names().cleanupKinds); }
QString ruleDerivedData() { return "Clear Xcode DerivedData"; }
QString ruleProjectLeftovers() { return "Delete build leftovers in projects untouched for"; }
QString days() { return " days"; }
QString ruleMergedWorktrees() { return "Remove git worktrees that are clean and already merged"; }

QString rulesFootnote() {
  return "Rules only remove things that are rebuilt automatically or already safe on a remote. Never the Trash, your "
         "files or unpushed work. Everything is listed in History.";
}

QString run() { return "Run"; }
QString everyDay() { return "Every day"; }
QString everyWeek() { return "Every week"; }
QString everyMonth() { return "Every month"; }
QString runNow() { return "Run Now"; }
QString running() { return "Running…"; }

QString automaticUpdates() { return "Check for updates automatically"; }
QString checkNow() { return "Check for Updates Now"; }
QString checking() { return "Checking…"; }

// The URL is HTML-escaped because the result is shown as rich text, so a quote or an ampersand in
// it can't end the href attribute early.
QString downloadLink(const std::string& url) {
  return QString(" <a href=\"%1\">Open the download page</a>").arg(QString::fromStdString(url).toHtmlEscaped());
}

QString updatesFootnote() {
  return "Off by default. When on, Orvane asks our server once a day whether a new version exists. Only the app's "
         "version number is sent; nothing about you or your files.";
}

QString privacyTitle() { return "Your files never leave your " + computer(); }

// `checksForUpdates` picks one of the two online sentences. When it is false, the text reads "…no
// accounts. It never goes online: … stay on this <computer>, in <folders>.", and `folders` is
// inserted unchanged.
QString privacyPromise(const std::string& folders, bool checksForUpdates) {
  const QString online = checksForUpdates
                             ? "It goes online only to check for updates, and only after you turn that on."
                             : "It never goes online: new versions come from your package manager.";
  return "Orvane has no analytics and no accounts. " + online + " Scans, history and settings stay on this " +
         computer() + ", in " + QString::fromStdString(folders) + ".";
}

// Linux grants no program wider access than its user has, and Orvane asks for none.
QString privacyAccess() {
  return "Orvane reads only what your user may read, and asks for an administrator's password only to delete an "
         "item that needs one.";
}

// The address is appended exactly as given.
QString privacyQuestions(const QString& address) { return "Questions? Email " + address; }
QString privacySubject() { return "Orvane privacy question"; }

}  // namespace orvane::SettingsTexts
