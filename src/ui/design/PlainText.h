#pragma once

class QCoreApplication;

namespace orvane {

// Every label of the application shows its text as plain text unless it asks for rich text
// itself: a name found on disk ("<b>x</b>", "&amp;") or a command built from one reads exactly as
// it is, in the label that shows it, in a message box and in a tooltip (Qt shows a tooltip in a
// label of its own, which the rule reaches too). A label that needs rich text (a link) sets
// Qt::RichText and carries only escaped names (QString::toHtmlEscaped).
//
// The rule is applied as each label is polished, before it is first shown; the application
// installs it once, before the first window.
void installPlainTextRule(QCoreApplication* application);

}  // namespace orvane
