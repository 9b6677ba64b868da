#include "ui/design/PlainText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include "platform/Text.h"

namespace orvane {

namespace {

// Qt decides "automatic" text by a guess at markup, which a crafted name wins; a label whose
// format was chosen on purpose keeps it.
class PlainTextRule : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish)
      if (auto* label = qobject_cast<QLabel*>(watched); label && label->textFormat() == Qt::AutoText)
        label->setTextFormat(Qt::PlainText);
    return false;
  }
};

}  // namespace

QString shownName(std::string_view name) { return QString::fromStdString(escapeName(name)); }

QString shownLines(std::string_view text) { return QString::fromStdString(escapeLines(text)); }

QString buttonText(const QString& text) {
  QString escaped = text;
  return escaped.replace('&', "&&");
}

void installPlainTextRule(QCoreApplication* application) {
  const QString name = "plainTextRule";
  if (application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* rule = new PlainTextRule(application);
  rule->setObjectName(name);
  application->installEventFilter(rule);
}

}  // namespace orvane
