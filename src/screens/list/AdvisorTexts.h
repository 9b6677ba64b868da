#pragma once

#include <QString>

#include "providers/developer/DependencyAdvisor.h"

// What the package advisor sheet says about a finished analysis, decided from the report alone.
namespace orvane::screens::AdvisorTexts {

struct Explanation {
  enum class Kind { notWorthIt, saving, nothing };
  Kind kind = Kind::nothing;
  QString headline;  // the saving, for `saving` only
  QString body;
  QString howTo;     // rich text with the command as inline code, for `saving` only
};

// Below half a gigabyte of saving (decimal: 500,000,000 bytes) switching isn't worth it, which
// is put down to clones only where the folders' volume can hold them; no duplicated space at all
// means there is nothing to suggest, said as the table below shows why: nothing listed, every
// project on pnpm already, or projects whose node_modules free nothing. The projects are named by
// the managers the table lists.
Explanation explain(const AdvisorReport& report);

// "Reading packages… 12,500" while the analysis runs.
QString progressText(long packages);

}  // namespace orvane::screens::AdvisorTexts
