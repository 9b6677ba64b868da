// Writes the manual page orvane(1) from the table `orvane help` is printed from, for installing:
//
//   orvane_manual_page VERSION DATE FILE   # DATE as YYYY-MM-DD; FILE gets the page in roff

#include <cstdio>
#include <fstream>

#include "cli/ManualPage.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: orvane_manual_page VERSION DATE FILE\n");
    return 2;
  }
  std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
  file << orvane::CLI::manualPage(orvane::CLI::usageTable(), argv[1], argv[2]);
  file.close();
  if (!file) {
    std::fprintf(stderr, "orvane_manual_page: could not write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
