#pragma once

namespace orvane::platform {

// Whether this process's standard error is a terminal, where a spinner can redraw its line; a
// pipe or a file gets no spinner.
bool errorIsTerminal();

}  // namespace orvane::platform
