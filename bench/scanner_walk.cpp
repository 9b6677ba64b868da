// Runs the size-tree scanner alone on a folder, for profiling without the command line around it.
//
// usage: orvane_scanner_walk [-j THREADS] PATH [REPEATS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/DiskScanner.h"

int main(int argc, char** argv) {
  orvane::ScanLimits limits;
  int first = 1;
  if (argc > 3 && std::strcmp(argv[1], "-j") == 0) {
    limits.workers = std::max(1, std::atoi(argv[2]));
    first = 3;
  }
  if (argc < first + 1) {
    std::fprintf(stderr, "usage: %s [-j THREADS] PATH [REPEATS]\n", argv[0]);
    return 2;
  }
  int repeats = argc > first + 1 ? std::atoi(argv[first + 1]) : 1;
  for (int i = 0; i < repeats; ++i) {
    auto start = std::chrono::steady_clock::now();
    orvane::DiskScanner scanner({}, limits);
    auto root = scanner.scan(argv[first]);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld entries, %lld bytes, %.3f s\n", root->itemCount, static_cast<long long>(root->size), seconds);
  }
  return 0;
}
