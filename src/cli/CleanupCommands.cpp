/*
 * Each of the four cleanup commands throws a runtime_error, which runCommand reports as one error
 * line with exit status 1.
 */
#include "cli/CLI.h"

namespace orvane::CLI {

int junk(const Args&) { throw std::runtime_error("the junk command is not part of this build yet"); }
int clean(const Args&) { throw std::runtime_error("the clean command is not part of this build yet"); }
int trash(const Args&) { throw std::runtime_error("the trash command is not part of this build yet"); }
int history(const Args&) { throw std::runtime_error("the history command is not part of this build yet"); }

}  // namespace orvane::CLI
