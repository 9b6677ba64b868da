#pragma once

#include <string>

#include <QString>

// The settings window's texts, tab by tab.
namespace orvane::SettingsTexts {

QString windowTitle();
QString generalTab();
QString automationTab();
QString updatesTab();
QString privacyTab();

// General. The tray icon can't carry text beside it on this system's desktops, so the free space
// goes into its tooltip and the setting says so. Where the desktop has no tray at all, a note
// under the two toggles says that no icon can appear.
QString login();
// Why turning the login item on (or off) failed: "Couldn't turn this on: <error>."
QString loginFailed(bool on, const std::string& error);
QString trayIcon();
QString trayShowsFree();
QString noTray();
QString lowSpace();
QString gigabytes();  // the stepper's suffix, " GB"

// Automation.
QString rulesHeading();
QString ruleSmartClean();
QString ruleDerivedData();
QString ruleProjectLeftovers();
QString days();  // " days"
QString ruleMergedWorktrees();
QString rulesFootnote();
QString run();  // the interval picker's label
QString everyDay();
QString everyWeek();
QString everyMonth();
QString runNow();
QString running();

// Updates.
QString automaticUpdates();
QString checkNow();
QString checking();
QString downloadLink(const std::string& url);  // rich text
QString updatesFootnote();

// Privacy. `folders` names where Orvane keeps what it knows; `checksForUpdates` whether the build
// has an update check at all (without one, Orvane never goes online).
QString privacyTitle();
QString privacyPromise(const std::string& folders, bool checksForUpdates);
QString privacyAccess();
QString privacyQuestions(const QString& address);
QString privacySubject();

}  // namespace orvane::SettingsTexts
