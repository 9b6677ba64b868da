#pragma once

#include <string>

#include <QString>

#include "core/ProjectRoots.h"

// What the project-roots bar writes, decided from values alone.
namespace orvane::screens::RootsTexts {

// "Home" for the home folder, "~/Code" inside it, the full path elsewhere.
QString chipLabel(const std::string& path, const std::string& home);

// The button after the chips when some roots have none: "and 9,992 more".
QString moreLabel(std::size_t hidden);

// What adding folders did that the chips alone don't say: the folders refused and why. Empty when
// there is nothing to say.
QString additionMessage(const ProjectRoots::Addition& addition);

}  // namespace orvane::screens::RootsTexts
