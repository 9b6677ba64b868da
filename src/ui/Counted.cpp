#include "ui/Counted.h"

#include <QLocale>

#include "platform/Text.h"

namespace orvane {

QString countedText(long long count, std::string_view one, std::string_view many) {
  const std::string_view noun = agreeing(count, one, many);
  return QLocale().toString(count) + ' ' + QString::fromUtf8(noun.data(), static_cast<qsizetype>(noun.size()));
}

}  // namespace orvane
