#pragma once

#include <string_view>

#include <QString>

namespace orvane {

// A count as every text of Orvane writes it (platform's `grouped`: "1,204") and the noun that
// agrees with it: "0 items", "1 item", "1,204 items". One way for headers, confirmations and
// messages alike, whatever the locale.
QString countedText(long long count, std::string_view one, std::string_view many);
QString groupedText(long long count);
// A count inside a question, in plain digits however large, and the noun that agrees with it:
// "1 item", "1234 items", as a question's title and its sentences write them.
QString plainCounted(long long count, std::string_view one, std::string_view many);

}  // namespace orvane
