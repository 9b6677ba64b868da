/*
 * Builds the advice shown when the Trash folder can't be read: showAccessAdvice asks accessProblem
 * for the cause, then fills a message box with problemText, the command from mendCommand and a
 * button that reveals the folder at fault. mendable decides both whether a command is offered and
 * whether problemText adds why none is. A command is offered only when the reach is the user's
 * own, and for a file in the way only when an unused aside name was found. Paths are shown with
 * the home folder abbreviated, and in commands as shell words.
 */
#include "ui/AccessSettings.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/Mounts.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "ui/Reveal.h"
#include "ui/design/PlainText.h"

namespace orvane {

namespace {

QString shown(const std::string& path, const std::string& home) {
  return shownName(platform::displayPath(path, home));
}

// The path as a shell argument: "~/" stays outside the quotes so the shell still expands it.
std::string shellPath(const std::string& path, const std::string& home) {
  if (path == home) return "~";
  // The added "/" keeps "/home/ab" from matching a home of "/home/a"; with home "/home/a",
  // "/home/a/.local/share/Trash" becomes "~/" plus the quoted word ".local/share/Trash", the +1
  // skipping the slash.
  if (!home.empty() && path.rfind(home + "/", 0) == 0) return "~/" + shellWord(path.substr(home.size() + 1));
  return shellWord(path);
}

}  // namespace

// The path itself is passed, not its parent, so the file manager can show it selected inside the
// folder that holds it.
void openProblemFolder(const AccessProblem& problem) { Reveal::inFileManager(problem.path); }

void showAccessAdvice(QWidget* parent) {
  const auto problem = accessProblem();
  const std::string home = platform::homeDir();
  // The box belongs to `parent`, is deleted by WA_DeleteOnClose once closed, and open() shows it
  // window-modal without blocking, so this function returns at once.
  auto* box = new QMessageBox(parent);
  box->setObjectName("accessSettings");
  box->setWindowTitle("Orvane");
  box->setIcon(QMessageBox::Information);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // No problem means access is granted, so only the "is on" state is shown.
  if (!problem) {
    box->setText(accessState(true));
  } else {
    box->setText(problemText(*problem, home));
    const QString command = mendCommand(*problem, home, platform::userName());
    // An empty command means no command may be advised; the informative text then stays unset.
    if (!command.isEmpty()) box->setInformativeText(mendIntro() + "\n\n" + command);
    // The lambda holds its own copy of the optional problem, so it still has the folder after this
    // function returns.
    QPushButton* open = box->addButton(openFolderTitle(*problem, home), QMessageBox::ActionRole);
    // An action button closes the box too; the folder opens as it does.
    QObject::connect(open, &QPushButton::clicked, box, [problem] { openProblemFolder(*problem); });
  }
  box->addButton(QMessageBox::Ok);
  box->open();
}

QString accessName() { return QString::fromStdString(platform::facilityNames().fullDiskAccess); }

QString accessState(bool on) {
  QString name = accessName();
  // The facility name is capitalized to start the sentence; the empty check keeps name[0] from
  // indexing an empty string.
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name + (on ? " is on" : " is off");
}

QString accessMissing() { return "Orvane can't read your Trash folder"; }

namespace {

// Why no command is shown for a folder the user may not be advised to change, and what to do.
QString whyNoCommand(const AccessProblem& problem, const std::string& home) {
  using Reach = AccessProblem::Reach;
  QString text;
  // Every sentence starts with a space because it is appended to problemText's sentence; reach
  // yours or unchecked adds nothing here.
  if (problem.reach == Reach::parentNotYours) {
    text = " The folder holding it belongs to " + QString::fromStdString(problem.parentOwner) +
           ", so Orvane suggests no command that changes it.";
  } else if (problem.reach == Reach::outsideHome) {
    // withReach leaves the home folder itself as outsideHome because it is not inside home + "/",
    // so it gets its own sentence.
    if (problem.path == home) text = " Orvane suggests no command that changes your home folder itself.";
    else if (!problem.leadsTo.empty())
      text = " It leads to " + QString::fromStdString(problem.leadsTo) +
             ", outside your home folder, so Orvane suggests no command that changes it.";
    else text = " It is outside your home folder, so Orvane suggests no command that changes it.";
  }
  // dataHome is set only when the Trash lies outside the home folder, whatever the reach.
  if (!problem.dataHome.empty())
    text += " Your Trash folder is there because XDG_DATA_HOME is set to " + QString::fromStdString(problem.dataHome) +
            "; set it to a folder of yours in your home folder, usually ~/.local/share, or unset it.";
  return text;
}

bool mendable(const AccessProblem& problem) {
  if (problem.reach != AccessProblem::Reach::yours) return false;
  // A file in the way can be moved only when unusedAside found a free name among its tries.
  return problem.kind != AccessProblem::Kind::notFolder || !problem.aside.empty();
}

}  // namespace

QString problemText(const AccessProblem& problem, const std::string& home) {
  const QString folder = shown(problem.path, home);
  QString text;
  switch (problem.kind) {
    case AccessProblem::Kind::notFolder:
      text = folder + " is not a folder. Once it's moved aside, Orvane makes the folder anew.";
      if (mendable(problem))
        text += " The command moves it to " + shown(problem.aside, home) + ", a name nothing uses yet, and replaces nothing.";
      break;
    case AccessProblem::Kind::otherOwner:
      text = folder + " belongs to " + QString::fromStdString(problem.owner) + ", not to you.";
      break;
    case AccessProblem::Kind::unreadable: text = folder + " is yours, but its permissions don't let you read it."; break;
    case AccessProblem::Kind::unwritable:
      text = folder + " is yours, but its permissions don't let you create folders in it.";
      break;
    case AccessProblem::Kind::unknown:
      // No command exists for an unknown cause, so the reach sentence is left out.
      return "Orvane can't list " + folder + ", though its owner and permissions look right. Check the disk it is on.";
  }
  // A mendable problem's command follows in the box, so it needs no reason why none is shown.
  return mendable(problem) ? text : text + whyNoCommand(problem, home);
}

QString mendCommand(const AccessProblem& problem, const std::string& home, const std::string& user) {
  if (!mendable(problem)) return {};
  const std::string folder = shellPath(problem.path, home);
  switch (problem.kind) {
    // -n replaces nothing that appears under the name meanwhile, -T never moves it into a folder
    // of that name.
    case AccessProblem::Kind::notFolder:
      return QString::fromStdString("mv -n -T " + folder + " " + shellPath(problem.aside, home));
    case AccessProblem::Kind::otherOwner:
      // The trailing colon gives chown the user's login group as well; -R also changes everything
      // below the folder.
      return QString::fromStdString("sudo chown -R " + shellWord(user + ":") + " " + folder);
    case AccessProblem::Kind::unreadable:
    // u+rwx grants reading to list, execute to enter and writing to create a missing folder below,
    // so both kinds share one command.
    case AccessProblem::Kind::unwritable: return QString::fromStdString("chmod u+rwx " + folder);
    case AccessProblem::Kind::unknown: return {};
  }
  return {};
}

QString mendIntro() { return "To mend it, run this in a terminal:"; }

QString openFolderTitle(const AccessProblem& problem, const std::string& home) {
  // The parent is opened: "/home/a/.local/share/Trash" gives "Open ~/.local/share".
  return buttonText("Open " + shown(platform::parentPath(problem.path), home));
}

}  // namespace orvane
