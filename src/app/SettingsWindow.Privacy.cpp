/*
 * Builds the settings window's Privacy tab. It holds a title row with a shield symbol, a promise
 * that names the folders Orvane keeps its data in and whether this build goes online, and a note
 * on file access. When the build has a support address, the tab also gets a link that writes to
 * it. The updater and the addresses are reached through seams_.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/SettingsTexts.h"
#include "app/SettingsWindow.h"
#include "app/Support.h"
#include "app/Updater.h"
#include "platform/Paths.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Fonts.h"
#include "ui/design/LinkButton.h"
#include "ui/design/Metrics.h"
#include "ui/design/SymbolLabel.h"
#include "ui/design/TextLabel.h"

namespace orvane {

namespace {

// Where Orvane keeps what it knows, as the user's home folder shows it (nothing is created here).
std::string ownFolders() {
  // The home folder is read once and passed to both tildeForm calls, so the data folder and the
  // config folder are shortened against the same home.
  const std::string home = platform::homeDir();
  return platform::tildeForm(platform::joinPath(platform::dataHome(), "Orvane"), home) + " and " +
         platform::tildeForm(platform::joinPath(platform::configHome(), "Orvane"), home);
}

QWidget* titleRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(Metrics::spacingMedium);
  auto* icon = new QLabel(row);
  setSymbol(icon, "lock.shield", Metrics::symbolHeading, Colors::label);
  auto* title = textLabel(SettingsTexts::privacyTitle(), {.style = TextStyle::title3, .weight = QFont::Bold}, row);
  layout->addWidget(icon);
  // A stretch factor of 1 gives the spare width to the title, so the icon keeps its own size.
  layout->addWidget(title, 1);
  return row;
}

}  // namespace

QWidget* SettingsWindow::buildPrivacy() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(Metrics::plainTabEdge, Metrics::plainTabEdge, Metrics::plainTabEdge,
                             Metrics::plainTabEdge);
  column->setSpacing(Metrics::spacingRegular);
  column->addWidget(titleRow(page));
  // hasFeed decides which of the two online sentences the promise uses.
  const QString promise = SettingsTexts::privacyPromise(ownFolders(), seams_.updater->hasFeed());
  column->addWidget(textLabel(promise, {.wrap = true}, page));
  column->addWidget(textLabel(SettingsTexts::privacyAccess(), {.tone = Colors::Tone::secondary, .wrap = true}, page));
  // Questions go to the build's support address; a build without one names none.
  if (const std::string address = seams_.addresses->support; !address.empty()) {
    auto* link = linkButton(SettingsTexts::privacyQuestions(QString::fromStdString(address)), {}, page);
    link->setObjectName("privacyQuestions");
    // The lambda copies `address`, because the local string ends with the if statement while the
    // click can come at any later time.
    connect(link, &QPushButton::clicked, this, [address] { contactSupport(address, SettingsTexts::privacySubject()); });
    column->addWidget(link, 0, Qt::AlignLeft);
  }
  // The stretch keeps the texts packed at the top of a tall tab.
  column->addStretch(1);
  return page;
}

}  // namespace orvane
