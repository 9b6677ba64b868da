/*
 * Tells whether standard error is a terminal, through isatty.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace orvane::platform {

bool errorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace orvane::platform
