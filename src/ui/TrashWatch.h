#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>

#include "core/LifeToken.h"
#include "providers/general/TrashFolders.h"

class QFileSystemWatcher;
class QTimer;

namespace orvane {

// Follows every Trash folder of the user while the window is open, as file managers do: a change
// by any program (a file manager, gio trash, trash-cli, another Orvane) to a Trash's items or to
// its records reaches `changed` once the changes have been gathered for `gather`, however many came
// meanwhile: a Trash of half a million items emptied by another tool is listed again about once per
// `gather`, not once per item. The folders themselves are looked for again every `look` (off the
// window's thread: it reads the mount table and looks at each mounted disk), so a disk mounted
// later, or a Trash folder made on one, is followed too, and one that went is let go.
class TrashWatch : public QObject {
 public:
  struct Timing {
    int gather = 1000;  // milliseconds
    int look = 1000;
  };
  // `changed` is given the Trash folders (those holding the items) as they are now.
  TrashWatch(std::function<void(const std::vector<std::string>& folders)> changed, QObject* parent)
      : TrashWatch(std::move(changed), parent, Timing{}) {}
  TrashWatch(std::function<void(const std::vector<std::string>& folders)> changed, QObject* parent, Timing timing);
  ~TrashWatch() override;

  // The folders watched now: each Trash's items folder and its records folder.
  std::vector<std::string> watched() const;

 private:
  void look();
  void found(std::vector<TrashDir> trashes);

  std::function<void(const std::vector<std::string>&)> changed_;
  QFileSystemWatcher* watcher_;
  QTimer* gather_;
  QTimer* look_;
  std::vector<std::string> folders_;  // the items folders, as last found
  bool looking_ = false;
  bool first_ = true;
  LifeToken life_;
};

}  // namespace orvane
