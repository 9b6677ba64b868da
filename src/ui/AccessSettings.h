#pragma once

#include <string>

#include <QString>

#include "ui/AccessProbe.h"

class QWidget;

namespace orvane {

// The System Settings page that lists the apps with full access to the disk. Linux has no such
// page: what stands for it is the folder the access probe reads, so the buttons that would open it
// say what is wrong with that folder, how to mend it, and open the folder that holds it.
inline constexpr const char* fullDiskAccessSettings =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

// A message on `parent`: what keeps Orvane out of the Trash folder, the command that mends it,
// and a button that opens the folder holding the one at fault in the file manager.
void showAccessAdvice(QWidget* parent);
// Shows the folder at fault in the file manager, selected in the folder that holds it.
void openProblemFolder(const AccessProblem& problem);

// The texts that speak of the access the probe stands for, named as this system calls it
// ("access to your Trash folder"): "Access to your Trash folder is on" or "… is off", and what a
// screen says while it is off.
QString accessName();
QString accessState(bool on);
QString accessMissing();  // "Orvane can't read your Trash folder"

// What is wrong, in a sentence that names the folder as the home folder shows it:
// "~/.local/share/Trash belongs to root, not to you."; when no command may change the folder, also
// why not, and where XDG_DATA_HOME put the Trash folder.
QString problemText(const AccessProblem& problem, const std::string& home);
// The one command that mends it, ready to paste into a terminal ("chmod u+rwx ~/.local/share/Trash");
// empty when no command is known to, and unless the problem's reach is the user's own.
QString mendCommand(const AccessProblem& problem, const std::string& home, const std::string& user);
QString mendIntro();  // what goes before the command
// The button that opens the folder holding the one at fault: "Open ~/.local/share".
QString openFolderTitle(const AccessProblem& problem, const std::string& home);

}  // namespace orvane
