/*
 * Builds a mailto link whose body names the version and the system, and opens it in the user's
 * mail application.
 */
#include "app/Support.h"

#include <QDesktopServices>
#include <QSysInfo>
#include <QUrlQuery>

#include "platform/Names.h"

namespace orvane {

QUrl supportMailUrl(const QString& address, const QString& subject, const QString& version, const QString& system) {
  QUrl url("mailto:" + address);
  QUrlQuery query;
  const QString os = QString::fromStdString(platform::facilityNames().os);
  // Each value is percent-encoded before it is added, so spaces and the em dash reach the mail
  // application as escapes.
  query.addQueryItem("subject", QString(QUrl::toPercentEncoding(subject)));
  query.addQueryItem("body", QString(QUrl::toPercentEncoding("\n\n—\nOrvane " + version + ", " + os + " " + system)));
  url.setQuery(query);
  return url;
}

QString systemVersionText() {
  return QSysInfo::prettyProductName() + " (kernel " + QSysInfo::kernelVersion() + ")";
}

void contactSupport(const std::string& address, const QString& subject) {
  QUrl url = supportMailUrl(QString::fromStdString(address), subject, ORVANE_VERSION, systemVersionText());
  // An invalid link opens nothing, and nothing is reported back.
  if (url.isValid()) QDesktopServices::openUrl(url);
}

}  // namespace orvane
