#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/SettingsWindow.h"
#include "app/Support.h"
#include "app/Symbols.h"
#include "app/design/Colors.h"
#include "app/design/Fonts.h"
#include "platform/Names.h"
#include "platform/Paths.h"
#include "providers/developer/ProviderKit.h"

namespace orvane {

namespace {

std::string capitalised(std::string text) {
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = static_cast<char>(text.front() - 'a' + 'A');
  return text;
}

// Where Orvane keeps what it knows, as the user's home folder shows it (nothing is created here).
std::string ownFolders() {
  const std::string home = platform::homeDir();
  return ProviderKit::tildeForm(platform::joinPath(platform::dataHome(), "Orvane"), home) + " and " +
         ProviderKit::tildeForm(platform::joinPath(platform::configHome(), "Orvane"), home);
}

QLabel* paragraph(QWidget* parent, const std::string& text) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setWordWrap(true);
  return label;
}

QWidget* titleRow(QWidget* parent, const std::string& computer) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* icon = new QLabel(row);
  icon->setPixmap(Symbols::tinted("lock.shield", 20, Colors::label(parent->palette()), parent->devicePixelRatioF()));
  Symbols::tag(icon, "lock.shield");
  auto* title = new QLabel(QString::fromStdString("Your files never leave your " + computer), row);
  title->setFont(orvane::font(TextStyle::title3, QFont::Bold));
  layout->addWidget(icon);
  layout->addWidget(title, 1);
  return row;
}

}  // namespace

QWidget* SettingsWindow::buildPrivacy() {
  const auto& names = platform::facilityNames();
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  column->addWidget(titleRow(page, names.computer));
  column->addWidget(paragraph(page, "Orvane has no analytics and no accounts. It goes online only to check for updates, "
                                    "and only after you turn that on. Scans, history and settings stay on this " +
                                        names.computer + ", in " + ownFolders() + "."));
  QLabel* access = paragraph(page, capitalised(names.fullDiskAccess) + " is only used to measure and clean folders " +
                                       names.os + " protects, like the Trash, Mail and Messages attachments, and iOS backups.");
  Colors::setTextTone(access, Colors::Tone::secondary);
  column->addWidget(access);
  auto* link = new QPushButton(QString("Questions? Email ") + ORVANE_SUPPORT_ADDRESS, page);
  link->setObjectName("privacyQuestions");
  link->setFlat(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setStyleSheet(QString("QPushButton { text-align: left; padding: 0; color: %1; }").arg(Colors::accent(palette()).name()));
  connect(link, &QPushButton::clicked, this, [] { contactSupport("Orvane privacy question"); });
  column->addWidget(link, 0, Qt::AlignLeft);
  column->addStretch(1);
  return page;
}

}  // namespace orvane
