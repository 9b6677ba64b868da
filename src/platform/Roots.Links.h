#pragma once

#include <string>

#include "platform/Roots.h"

// A root's name resolved as its links lead (Roots.h says which links are followed), before it is
// compared with the other roots. Shared by Roots' own source files only.
namespace orvane::platform::RootLinks {

struct Resolution {
  TrustedRoot root;
  bool settled = false;  // every folder on the way was there, or a link was refused: keep it
  std::string firstLink;  // the first link followed, by its real path
  std::string doubted;    // the folder on the way that someone else may write in, when refused for it
};

// `name` as its links lead, each judged by who else may write in the folders on either side of it;
// with no link on the way, judged by who else may write in the folders from "/" to it.
Resolution resolve(const std::string& name);

}  // namespace orvane::platform::RootLinks
