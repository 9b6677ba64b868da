#include "screens/trash/FileIcons.h"

#include <QMimeDatabase>

#include "platform/Paths.h"
#include "ui/Symbols.h"
#include "ui/design/Colors.h"
#include "ui/design/Metrics.h"

namespace orvane::screens {

FileIcons::FileIcons(std::function<void(const std::string&)> arrived, QObject* parent)
    : QObject(parent), arrived_(std::move(arrived)) {}

QString FileIcons::typeName(const std::string& path, bool isDir) {
  const QString file = QString::fromStdString(path);
  const bool present = platform::lexists(path);
  if ((present && platform::isDirectory(path)) || (!present && isDir)) return "inode/directory";
  // By name only: matching by content would read the item, and a FIFO would never answer.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
  return type.isValid() ? type.name() : "application/octet-stream";
}

std::optional<QIcon> FileIcons::icon(const std::string& path, bool isDir, const QPalette& palette) {
  if (auto found = icons_.find(path); found != icons_.end()) {
    if (!found->second.themed.isNull()) return found->second.themed;
    // The bundled drawing is tinted from the palette it is painted with, light or dark.
    const bool folder = found->second.folder;
    return QIcon(Symbols::tinted(folder ? "folder.fill" : "doc.fill", Metrics::fileIcon,
                                 folder ? Colors::accent(palette) : Colors::secondary(palette), 2.0));
  }
  if (asked_.insert(path).second)
    life_.run([path, isDir] { return typeName(path, isDir); }, [this, path](const QString& type) { store(path, type); });
  return std::nullopt;
}

void FileIcons::store(const std::string& path, const QString& type) {
  const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
  // The theme's icon for the type; the bundled drawing where the theme has none.
  QIcon themed = QIcon::fromTheme(mime.iconName());
  if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
  icons_[path] = {.themed = themed, .folder = type == "inode/directory"};
  ++delivered_;
  if (arrived_) arrived_(path);
}

}  // namespace orvane::screens
