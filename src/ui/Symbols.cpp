/*
 * Resolves a screen's symbol name to an icon or to a pixmap in one colour. icon() looks the name
 * up in the table and asks the desktop theme first; it falls back to the bundled SVG when one
 * exists at the resource path. tinted() renders the bundled SVG itself, recolours it and keeps the
 * result in Qt's pixmap cache; it uses icon() when no valid drawing is bundled. The bundled
 * resources are registered lazily, when the first path is built.
 */
#include "ui/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QWidget>

// This wrapper stays at file scope because Q_INIT_RESOURCE cannot be used inside a namespace.
inline void initSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace orvane::Symbols {

namespace {

QString bundledPath(const std::string& name) {
  // The function-local static registers the resources once, on the first call, with the
  // initialisation guarded by the language's rules for statics; later calls skip it.
  static const bool loaded = (initSymbolResources(), true);
  (void)loaded;
  // For example, "trash" gives ":/symbols/trash.svg"; the name is not checked against the table
  // here.
  return QString(":/symbols/%1.svg").arg(QString::fromStdString(name));
}

// A linear search in which the first entry with the name wins; an unknown name gives null.
const Symbol* find(const std::string& name) {
  for (const Symbol& symbol : table())
    if (symbol.name == name) return &symbol;
  return nullptr;
}

}  // namespace

const std::vector<Symbol>& table() {
  // Several symbols share one theme name ("folder" and "folder.fill" both map to "folder"), so
  // under a theme they show the same icon.
  static const std::vector<Symbol> symbols = {
      {"gauge.with.dots.needle.33percent", "speedometer"},
      {"wind", "edit-clear-all"},
      {"chart.pie", "office-chart-pie"},
      {"trash", "user-trash"},
      {"doc.badge.clock", "document-open-recent"},
      {"xmark.app", "edit-delete"},
      {"internaldrive", "drive-harddisk"},
      {"folder.badge.gearshape", "folder-development"},
      {"arrow.triangle.branch", "vcs-branch"},
      {"iphone", "phone"},
      {"wrench.and.screwdriver", "applications-development"},
      {"chevron.left.forwardslash.chevron.right", "text-x-script"},
      {"shippingbox", "package-x-generic"},
      {"externaldrive.badge.timemachine", "drive-removable-media"},
      {"brain", "applications-science"},
      {"square.on.square", "edit-copy"},
      {"clock.arrow.circlepath", "document-open-recent"},
      {"exclamationmark.triangle.fill", "dialog-warning"},
      {"chevron.right", "go-next"},
      {"folder", "folder"},
      {"hand.wave", "help-about"},
      {"lock.shield", "security-high"},
      {"checkmark.circle.fill", "emblem-default"},
      {"hand.raised.fill", "security-medium"},
      {"magnifyingglass", "edit-find"},
      {"chevron.left", "go-previous"},
      {"clock.arrow.2.circlepath", "view-history"},
      {"folder.fill", "folder"},
      {"app.fill", "application-x-executable"},
      {"doc.fill", "text-x-generic"},
      {"ellipsis.circle", "view-more"},
      {"checkmark.square.fill", "checkbox-checked"},
      {"minus.square.fill", "checkbox-partial"},
      {"square", "checkbox"},
      {"arrow.up.right", "go-up"},
      {"arrow.down.right", "go-down"},
      {"lock.fill", "object-locked"},
      {"arrow.clockwise", "view-refresh"},
      {"gearshape", "preferences-system"},
      {"arrow.down.circle", "system-software-update"},
      {"hand.raised", "security-medium"},
      {"info.circle", "dialog-information"},
      {"checkmark.circle", "emblem-ok"},
      {"exclamationmark.triangle", "dialog-warning"},
      {"plus", "list-add"},
      {"xmark.circle.fill", "edit-clear"},
      {"lightbulb", "help-hint"},
      {"archivebox", "package"},
      {"globe", "applications-internet"},
      {"doc.text", "text-x-generic"},
      {"arrow.down.app", "folder-download"},
      {"square.grid.2x2", "view-grid"},
      {"hexagon", "applications-other"},
      {"cpu", "cpu"},
      {"candybarphone", "phone"},
      {"cylinder", "drive-harddisk"},
      {"hammer", "applications-engineering"},
      {"iphone.and.arrow.forward", "phone"},
      {"puzzlepiece.extension", "application-x-addon"},
      {"square.stack.3d.up", "view-list-details"},
      {"square.stack.3d.down.right", "edit-copy"},
      {"doc.badge.ellipsis", "text-x-generic"},
      {"hammer.circle", "applications-engineering"},
      {"face.smiling", "face-smile"},
      {"diamond", "text-x-ruby"},
      {"gearshape.2", "preferences-other"},
      {"bird", "applications-other"},
      {"cup.and.saucer", "application-x-java"},
      {"g.circle", "text-x-go"},
      {"mug", "package-x-generic"},
      {"camera.viewfinder", "camera-photo"},
      {"cube", "package-x-generic"},
      {"cube.box", "package-x-generic"},
      {"envelope", "internet-mail"},
      {"externaldrive", "drive-harddisk"},
      {"flame", "applications-science"},
      {"memorychip", "media-flash"},
      {"message", "internet-group-chat"},
      {"server.rack", "network-server"},
      {"sparkles", "starred"},
      {"tray.full", "mail-folder-inbox"},
      {"waveform", "audio-x-generic"},
      {"bubble.left.and.text.bubble.right", "internet-group-chat"},
  };
  return symbols;
}

QIcon icon(const std::string& name) {
  const Symbol* symbol = find(name);
  // A name missing from the table gives an empty icon, even if a drawing with that name is
  // bundled.
  if (!symbol) return {};
  QString path = bundledPath(name);
  // The resource path is tested first, so a symbol with no bundled drawing falls back to an empty
  // icon.
  QIcon fallback = QFile::exists(path) ? QIcon(path) : QIcon();
  // fromTheme returns the fallback when the current theme has no icon by that name.
  return QIcon::fromTheme(QString::fromStdString(symbol->themeName), fallback);
}

namespace {

QPixmap render(const std::string& name, int size, const QColor& color, qreal devicePixelRatio) {
  // A drawing that is missing or unreadable leaves the renderer invalid.
  QSvgRenderer renderer(bundledPath(name));
  if (!renderer.isValid()) {
    // Without a bundled drawing, the theme's icon is used as it comes, untinted, so `color` has no
    // effect.
    return icon(name).pixmap(QSize(size, size), devicePixelRatio);
  }
  // For example, size 16 at a ratio of 1.5 gives a 24-pixel square; qRound keeps fractional ratios
  // from truncating.
  const int pixels = qRound(size * devicePixelRatio);
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  {
    // The painter lives in its own scope, so it has finished with the pixmap before the ratio is
    // set and the pixmap is returned.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The renderer scales the drawing to fill the whole pixmap.
    renderer.render(&painter);
    // The drawing is black on transparent: whatever it covers takes the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
  }
  // The ratio is set only after drawing, so the painter worked in device pixels; the pixmap then
  // reports `size` logical pixels.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

}  // namespace

QPixmap tinted(const std::string& name, int size, const QColor& color, qreal devicePixelRatio) {
  // List rows draw the same few symbols on every paint: each drawing is rendered once.
  const QString key = QString("symbol:%1:%2:%3:%4")
                          .arg(QString::fromStdString(name)).arg(size).arg(color.rgba()).arg(devicePixelRatio);
  // The key covers the name, the size, the colour with its alpha, and the ratio, so any difference
  // renders anew. An entry the cache has evicted is simply rendered again.
  QPixmap cached;
  if (QPixmapCache::find(key, &cached)) return cached;
  QPixmap made = render(name, size, color, devicePixelRatio);
  // A fallback pixmap taken from the theme is cached under the same key.
  QPixmapCache::insert(key, made);
  return made;
}

// The property holds the name as given, unchecked against the table.
void tag(QWidget* widget, const std::string& name) { widget->setProperty("symbol", QString::fromStdString(name)); }

}  // namespace orvane::Symbols
