/*
 * Asks the feed address over HTTP and hands the result to a callback. Automatic checks run from an
 * hourly timer that start arms, and go ahead only when the preference is on and a day has passed
 * since the stored date of the last check. Every request writes that date first, whatever its
 * outcome. When inert, start, check and checkIfDue return at once.
 */
#include "app/Updater.h"

#include <chrono>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "app/Addresses.h"
#include "app/OrvaneApp.h"
#include "ui/Prefs.h"

namespace orvane {

namespace {

constexpr const char* automaticKey = "automaticUpdateChecks";
constexpr const char* lastCheckKey = "lastUpdateCheck";
constexpr int dueCheckMilliseconds = 3600 * 1000;  // looks every hour whether a day has passed

UpdateFeed::Result resultOf(QNetworkReply* reply, const std::string& version, bool tooLarge) {
  if (tooLarge) return UpdateFeed::failure("the server's answer is too large to be a version feed");
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // The status comes before error(), so an HTTP error reports its code; with no status, Qt's own
  // error string is used.
  if (status.isValid() && status.toInt() != 200)
    return UpdateFeed::failure("the server answered with status " + std::to_string(status.toInt()));
  if (reply->error() != QNetworkReply::NoError) return UpdateFeed::failure(reply->errorString().toStdString());
  return UpdateFeed::outcome(UpdateFeed::parse(reply->readAll().toStdString()), version);
}

}  // namespace

Updater::Options Updater::defaults() {
  return {QUrl(QString::fromStdString(Addresses::built().updateFeed)), ORVANE_VERSION};
}

Updater& Updater::shared() {
  if (OrvaneApp* app = OrvaneApp::instance()) return app->updater();
  // Built on the first call without an application and kept for the process, never deleted.
  static Updater* alone = [] {
    Options options = defaults();
    options.inert = !appServices()->updates;
    return new Updater(std::move(options));
  }();
  return *alone;
}

Updater::Updater(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {}

bool Updater::automatic() const { return Prefs::boolValue(automaticKey); }

void Updater::setAutomatic(bool on) {
  Prefs::setBool(automaticKey, on);
  if (on) checkIfDue();
}

void Updater::start(Answered announce) {
  if (inert()) return;
  announce_ = std::move(announce);
  // Deleting the old timer keeps a second start from running two hourly checks.
  delete timer_;
  timer_ = new QTimer(this);
  timer_->setInterval(dueCheckMilliseconds);
  connect(timer_, &QTimer::timeout, this, &Updater::checkIfDue);
  timer_->start();
  // The first check comes now rather than an hour later.
  checkIfDue();
}

void Updater::checkIfDue() {
  if (inert() || !automatic()) return;
  const auto last = Prefs::date(lastCheckKey);
  // With no stored date the check is due.
  if (last && Clock::now() - *last < std::chrono::hours(24)) return;
  check([this](const UpdateFeed::Result& result) {
    // Only an available version is announced: up to date and failed checks stay silent.
    if (result.kind == UpdateFeed::Result::Kind::available && announce_) announce_(result);
  });
}

bool Updater::check(Answered answered) {
  if (inert()) return false;
  // Stored before the request, so a check that fails also waits a day.
  Prefs::setDate(lastCheckKey, Clock::now());
  QNetworkRequest request(options_.feed);
  // The version is all the server learns: Qt would otherwise name the user's languages.
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString("Orvane/" + options_.version));
  request.setRawHeader("Accept-Language", "*");
  request.setTransferTimeout(options_.timeoutMilliseconds);
  QNetworkReply* reply = network_->get(request);
  // Shared, as both handlers read it after this call returns.
  auto tooLarge = std::make_shared<bool>(false);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
    if (received <= static_cast<qint64>(UpdateFeed::sizeLimit)) return;
    *tooLarge = true;
    // Aborting makes finished fire with an error; resultOf looks at the flag first, so the size is
    // the reason reported.
    reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge, answered = std::move(answered)] {
    // Deleted later, as this runs inside the reply's own signal.
    reply->deleteLater();
    if (answered) answered(resultOf(reply, options_.version, *tooLarge));
  });
  return true;
}

}  // namespace orvane
