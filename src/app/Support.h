#pragma once

#include <string>

#include <QString>
#include <QUrl>

namespace orvane {

// A "mailto:" link to the support address with the subject and a body of two empty lines, an em
// dash and "Orvane <version>, <system name> <system version>".
QUrl supportMailUrl(const QString& address, const QString& subject, const QString& version, const QString& system);

// Opens a new e-mail to `address` (the build's support address) in the user's mail application;
// nothing is reported back.
void contactSupport(const std::string& address, const QString& subject);

// The operating system as "<distribution> (kernel <version>)".
QString systemVersionText();

}  // namespace orvane
