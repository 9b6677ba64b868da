/*
 * Reports a refused start: it always writes the reason to standard error, and without a terminal
 * it also shows a modal warning box built from the fixed title, the headline and the reason.
 */
#include "app/StartRefusal.h"

#include <cstdio>

#include <QMessageBox>

namespace orvane::StartRefusal {

QString title() { return "Orvane"; }

QString headline() { return "Orvane didn't start"; }

QString detail(const std::string& why) {
  QString text = QString::fromStdString(why);
  // The clause becomes a sentence: "another program holds it" turns into "Another program holds
  // it."; an empty reason gives ".".
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text + ".";
}

void tell(const std::string& why, bool terminal) {
  std::fprintf(stderr, "orvane: %s\n", why.c_str());
  // With a terminal, the line on standard error is the whole report.
  if (terminal) return;
  QMessageBox box;
  box.setObjectName("startRefusedBox");
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(title());
  // The process and program named come from the system, never markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(headline());
  box.setInformativeText(detail(why));
  box.setStandardButtons(QMessageBox::Close);
  box.exec();
}

}  // namespace orvane::StartRefusal
