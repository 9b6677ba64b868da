#pragma once

#include <functional>
#include <string>

#include <QObject>
#include <QUrl>

#include "app/UpdateFeed.h"

class QNetworkAccessManager;
class QTimer;

namespace orvane {

// The check-only updater: it reads the version feed (a build setting) and says whether a newer
// version exists, with a link to its page. It never downloads or runs anything, sends nothing but
// the version in its user agent, checks by itself only once a day and only when the user turned
// automatic checks on (off by default), and does nothing at all when inert: in demonstration mode,
// and in a build that names no feed, whose updates come from the package manager.
class Updater : public QObject {
 public:
  struct Options {
    QUrl feed;  // none: inert
    std::string version;
    int timeoutMilliseconds = 15'000;
    bool inert = false;  // no check is made, automatic or not
  };
  static Options defaults();  // the build's feed address and version
  using Answered = std::function<void(const UpdateFeed::Result&)>;

  // The running application's (OrvaneApp::updater), else one of the build's feed, inert where the
  // services go nowhere online.
  static Updater& shared();
  explicit Updater(Options options = defaults(), QObject* parent = nullptr);

  bool hasFeed() const { return !options_.feed.isEmpty(); }
  bool inert() const { return options_.inert || !hasFeed(); }

  bool automatic() const;  // stored in the settings, false until the user turns it on
  void setAutomatic(bool on);

  // Arms the daily automatic check; `announce` hears of a newer version found by it.
  void start(Answered announce);
  // One check now; false (and `done` never called) when inert.
  bool check(Answered answered);
  void checkIfDue();  // the automatic check, when on and a day has passed since the last

 private:
  Options options_;
  QNetworkAccessManager* network_;
  QTimer* timer_ = nullptr;
  Answered announce_;
};

}  // namespace orvane
