#pragma once

#include <string_view>

#include <QString>

namespace orvane {

// A count as the user's locale writes it ("1,204" where digits are grouped) and the noun that
// agrees with it: "0 items", "1 item", "1,204 items".
QString countedText(long long count, std::string_view one, std::string_view many);

}  // namespace orvane
