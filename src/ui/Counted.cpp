/*
 * Turns the core counting texts into QStrings: countedText and groupedText use grouped digits,
 * plainCounted writes bare digits through QString::number.
 */
#include "ui/Counted.h"

#include "core/Wording.h"
#include "platform/Text.h"

namespace orvane {

QString countedText(long long count, std::string_view one, std::string_view many) {
  return QString::fromStdString(counted(count, one, many));
}

QString groupedText(long long count) { return QString::fromStdString(grouped(count)); }

QString plainCounted(long long count, std::string_view one, std::string_view many) {
  return QString::number(count) + " " + QString::fromStdString(std::string(agreeing(count, one, many)));
}

}  // namespace orvane
