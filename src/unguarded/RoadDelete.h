#pragma once

// The road's delete below its guards (core/Road.Delete.cpp): what the road's removeTree does once a
// guard let the item through and the item was reached. It takes the platform's key like the
// platform's delete, which it calls, so nothing above the core calls it either.

#include <optional>

#include "core/Road.h"
#include "platform/Held.h"
#include "unguarded/RemoveTree.h"

namespace orvane::Road {

// How the road deletes an item: the options its verdict gives (OrvSafety::Verdict::clearsProtection)
// and how its caller splits a large folder.
struct Deleting {
  bool clearProtection = false;
  Split split;
  // The name of Orvane's own the item's opening in the history gave it (platform::RemoveOptions::ownName).
  std::optional<std::string> ownName;
};

// Deletes the reached item, only while it is what was `listed` (platform::RemoveOptions::listed).
platform::Removal removeReached(platform::DeleteKey key, const platform::HeldItem& item,
                                const std::optional<platform::Identity>& listed, const Deleting& how);

}  // namespace orvane::Road
