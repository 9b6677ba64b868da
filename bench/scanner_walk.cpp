// Runs the size-tree scanner alone on a folder, for profiling without the command line around it.
//
// usage: orvane_scanner_walk PATH [REPEATS]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/DiskScanner.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH [REPEATS]\n", argv[0]);
    return 2;
  }
  int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
  for (int i = 0; i < repeats; ++i) {
    auto start = std::chrono::steady_clock::now();
    orvane::DiskScanner scanner;
    auto root = scanner.scan(argv[1]);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld entries, %lld bytes, %.3f s\n", root->itemCount, static_cast<long long>(root->size), seconds);
  }
  return 0;
}
