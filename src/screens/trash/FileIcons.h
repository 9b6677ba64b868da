#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include <QIcon>
#include <QObject>

#include "core/LifeToken.h"

namespace orvane::screens {

// The icons of Trash items, looked up away from the main thread: what lies at the path (its
// content type by name, never by reading it: a Trash may hold a FIFO), else a folder, else the
// type the name's extension names. A row draws an empty area until its icon arrives; `arrived`
// then runs on the main thread. A lookup that finishes after the owner is gone is dropped.
class FileIcons : public QObject {
 public:
  explicit FileIcons(std::function<void(const std::string& path)> arrived, QObject* parent = nullptr);

  // The icon when known, a bundled one drawn in `palette`'s colours where the theme has none;
  // otherwise starts its lookup (once per path) and returns none.
  std::optional<QIcon> icon(const std::string& path, bool isDir, const QPalette& palette);
  // The content-type icon name the lookup settles on: "inode/directory" for a folder.
  static QString typeName(const std::string& path, bool isDir);

  int delivered() const { return delivered_; }

 private:
  void store(const std::string& path, const QString& type);

  std::function<void(const std::string&)> arrived_;
  struct Found {
    QIcon themed;  // null where the theme has no icon for the type
    bool folder = false;
  };
  std::map<std::string, Found> icons_;
  std::set<std::string> asked_;
  int delivered_ = 0;
  LifeToken life_;  // the lookups report through it
};

}  // namespace orvane::screens
