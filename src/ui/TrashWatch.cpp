#include "ui/TrashWatch.h"

#include <QFileSystemWatcher>
#include <QTimer>

namespace orvane {

namespace {

std::vector<std::string> watchedOf(const std::vector<TrashDir>& trashes) {
  std::vector<std::string> paths;
  for (const TrashDir& trash : trashes) {
    paths.push_back(trash.dir);
    // A file manager writes the record before it moves the item in and drops it after the item
    // left: the records folder alone changes first, and last.
    if (trash.records == TrashDir::Records::trashInfo) paths.push_back(trash.infoDir());
  }
  return paths;
}

}  // namespace

TrashWatch::TrashWatch(std::function<void(const std::vector<std::string>&)> changed, QObject* parent, Timing timing)
    : QObject(parent), changed_(std::move(changed)), watcher_(new QFileSystemWatcher(this)), gather_(new QTimer(this)),
      look_(new QTimer(this)) {
  gather_->setSingleShot(true);
  gather_->setInterval(timing.gather);
  // The first change starts the wait and the ones after it join it: restarting it on each would
  // put the update off for as long as another tool keeps changing the Trash.
  connect(gather_, &QTimer::timeout, this, [this] { changed_(folders_); });
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    if (!gather_->isActive()) gather_->start();
  });
  look_->setInterval(timing.look);
  connect(look_, &QTimer::timeout, this, [this] { look(); });
  look_->start();
  look();
}

TrashWatch::~TrashWatch() = default;

std::vector<std::string> TrashWatch::watched() const {
  std::vector<std::string> paths;
  for (const QString& path : watcher_->directories()) paths.push_back(path.toStdString());
  return paths;
}

void TrashWatch::look() {
  if (looking_) return;
  looking_ = true;
  life_.run([] { return TrashFolders::dirs(); }, [this](std::vector<TrashDir> trashes) { found(std::move(trashes)); });
}

void TrashWatch::found(std::vector<TrashDir> trashes) {
  looking_ = false;
  std::vector<std::string> folders;
  for (const TrashDir& trash : trashes) folders.push_back(trash.dir);
  const std::vector<std::string> paths = watchedOf(trashes);
  QStringList wanted;
  for (const auto& path : paths) wanted.push_back(QString::fromStdString(path));
  QStringList gone, added;
  for (const QString& path : watcher_->directories())
    if (!wanted.contains(path)) gone.push_back(path);
  for (const QString& path : wanted)
    if (!watcher_->directories().contains(path)) added.push_back(path);
  if (!gone.isEmpty()) watcher_->removePaths(gone);
  if (!added.isEmpty()) watcher_->addPaths(added);
  const bool moved = folders != folders_;
  folders_ = std::move(folders);
  // The folders found first are what the window lists anyway; one found or lost later holds items
  // the lists don't show, or show still.
  if (moved && !std::exchange(first_, false) && !gather_->isActive()) gather_->start();
  first_ = false;
}

}  // namespace orvane
