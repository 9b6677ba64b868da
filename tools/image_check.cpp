// Checks the screenshots: every named PNG exists, is 1180 × 780 (the main window; another size
// when the name ends in "@<width>x<height>", as the settings window's do) times a whole device
// pixel ratio, and is not blank (all one colour).
//
//   orvane_image_check FOLDER NAME[@WxH]...   # NAME without ".png"; exit 1 when any image fails

#include <cstdio>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QStringList>

namespace {

bool oneColour(const QImage& image) {
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) return false;
  return true;
}

struct Expected {
  QString name;
  int width = 1180, height = 780;
};

Expected expected(const QString& word) {
  const int at = word.lastIndexOf('@');
  if (at < 0) return {word};
  const QStringList size = word.mid(at + 1).split('x');
  if (size.size() != 2) return {word};
  return {word.left(at), size[0].toInt(), size[1].toInt()};
}

std::string problem(const QString& path, const Expected& size) {
  QImage image(path);
  if (image.isNull()) return "missing or not a PNG";
  const int ratio = size.width > 0 ? image.width() / size.width : 0;
  if (ratio < 1 || image.width() != size.width * ratio || image.height() != size.height * ratio)
    return "is " + std::to_string(image.width()) + "×" + std::to_string(image.height()) + ", not " +
           std::to_string(size.width) + "×" + std::to_string(size.height);
  if (oneColour(image)) return "is blank (all one colour)";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: orvane_image_check FOLDER NAME...\n", stderr);
    return 2;
  }
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    const Expected size = expected(QString::fromLocal8Bit(argv[i]));
    const QString path = QString("%1/%2.png").arg(QString::fromLocal8Bit(argv[1]), size.name);
    const std::string why = problem(path, size);
    if (why.empty()) continue;
    std::fprintf(stderr, "image check: %s %s\n", qPrintable(path), why.c_str());
    ++failures;
  }
  std::printf("image check: %d of %d images good\n", argc - 2 - failures, argc - 2);
  return failures == 0 ? 0 : 1;
}
