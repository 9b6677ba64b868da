#include <string>
#include <vector>

#include "cli/CLI.h"

int main(int argc, char** argv) { return orvane::CLI::run(std::vector<std::string>(argv + 1, argv + argc)); }
