// Checks the screenshots: every named PNG exists, is 1180 × 780 times a whole device pixel ratio,
// and is not blank (all one colour).
//
//   orvane_image_check FOLDER NAME...      # NAME without ".png"; exit 1 when any image fails

#include <cstdio>
#include <string>

#include <QGuiApplication>
#include <QImage>

namespace {

bool oneColour(const QImage& image) {
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) return false;
  return true;
}

std::string problem(const QString& path) {
  QImage image(path);
  if (image.isNull()) return "missing or not a PNG";
  const int ratio = image.width() / 1180;
  if (ratio < 1 || image.width() != 1180 * ratio || image.height() != 780 * ratio)
    return "is " + std::to_string(image.width()) + "×" + std::to_string(image.height()) + ", not 1180×780";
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
    const QString path = QString("%1/%2.png").arg(argv[1], argv[i]);
    const std::string why = problem(path);
    if (why.empty()) continue;
    std::fprintf(stderr, "image check: %s %s\n", qPrintable(path), why.c_str());
    ++failures;
  }
  std::printf("image check: %d of %d images good\n", argc - 2 - failures, argc - 2);
  return failures == 0 ? 0 : 1;
}
