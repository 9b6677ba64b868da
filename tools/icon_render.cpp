// Renders the application icon's drawing as the PNG sizes of an icon theme, for installing:
//
//   orvane_icon_render ICON.svg FOLDER NAME SIZE...   # writes FOLDER/<size>x<size>/apps/NAME.png

#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

namespace {

// Draws the SVG scaled to fill a transparent size×size square, then saves it; false when the
// folder can't be made or the PNG can't be written.
bool render(QSvgRenderer& drawing, const QString& folder, const QString& name, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  drawing.render(&painter, QRectF(0, 0, size, size));
  painter.end();
  // The size fills both %2 places, so folder "out" and size 48 give "out/48x48/apps".
  const QString apps = QString("%1/%2x%2/apps").arg(folder).arg(size);
  if (!QDir().mkpath(apps)) return false;
  // QSaveFile replaces the target only on commit, so a failed write leaves any earlier icon in
  // place.
  QSaveFile file(apps + "/" + name + ".png");
  return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  // At least one size must follow the three named arguments; bad usage exits 2, failures exit 1.
  if (argc < 5) {
    std::fputs("usage: orvane_icon_render ICON.svg FOLDER NAME SIZE...\n", stderr);
    return 2;
  }
  // Drawing needs Qt's GUI types but no screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
  if (!drawing.isValid()) {
    std::fprintf(stderr, "orvane_icon_render: %s is not a drawing\n", argv[1]);
    return 1;
  }
  for (int i = 4; i < argc; ++i) {
    // Text that isn't a number gives 0 and fails the check below; sizes before it stay written.
    const int size = QString::fromLocal8Bit(argv[i]).toInt();
    if (size <= 0 || !render(drawing, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), size)) {
      std::fprintf(stderr, "orvane_icon_render: couldn't write the %s pixel icon\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
