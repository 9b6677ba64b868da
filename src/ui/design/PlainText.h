#pragma once

#include <string_view>

#include <QString>

class QCoreApplication;

namespace orvane {

// A name found on disk (a file, a folder, a path) as the window shows it: every character that
// doesn't show, a line break, a direction override or another control character, written as the
// command line writes it (escapeName: "\n", "\u202e", a backslash as "\\"), so what is drawn is the
// name on disk and not another one it was made to look like, nor one that reads the same.
QString shownName(std::string_view name);

// A message of several lines (what a tool said, the sentences of a result): each line shown as
// shownName shows a name, the line breaks between them kept, so a tool's lines read as lines
// rather than as "\n". A name inside such a message that holds a line break breaks it there, and
// nothing else it holds gets through.
QString shownLines(std::string_view text);

// A text for a place where Qt reads '&' as a keyboard mnemonic (a button, a menu entry): every '&'
// doubled, so "R&D" shows as itself and gives no Alt shortcut.
QString buttonText(const QString& text);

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
