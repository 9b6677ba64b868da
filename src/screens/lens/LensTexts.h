#pragma once

#include <optional>

#include <QString>

#include "core/Types.h"

// The Darur Adur screen's texts, made from figures alone. Counts in running text take the
// locale's digit grouping; counts inside sentences and titles are plain digits.
namespace orvane::LensTexts {

QString grouped(long long count);
// One decimal place and a point, directly followed by "s": "12.3s".
QString seconds(double elapsed);
// "1,234 items · 12.3s" under the progress figure.
QString progressLine(long items, double elapsed);
// "386 GB · 6,214,380 items · scanned in 3.8s" in the breadcrumb bar.
QString summary(ByteCount measure, long itemCount, double elapsed);
// "Since your scan 1 week ago: +15 GB".
QString banner(TimePoint since, std::optional<ByteCount> rootDelta);
// "3 selected · 1.2 GB" in the footer.
QString selectionLine(std::size_t count, ByteCount bytes);
// "Move 3 item(s) (1.2 GB) to Trash?"
QString confirmTitle(std::size_t count, ByteCount bytes);
// "Size 1 GB · frees 800 MB when deleted": both figures whatever the mode.
QString sizeHelp(ByteCount size, ByteCount freeable);
// "1,204 smaller items"
QString smallerItems(long count);
// "2 of 5 selected", or "Select all" while none is.
QString selectAllText(int selected, int count);

}  // namespace orvane::LensTexts
