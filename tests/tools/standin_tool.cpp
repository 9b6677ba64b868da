// A stand-in for a tool that Orvane runs confined, an ELF program of its own (a script would need
// a shell, which a confined tool may not execute). Whatever its arguments, it takes the steps that
// the file named by ORVANE_STANDIN_SCRIPT lists, one a line, tries every one and exits 0 when all
// worked, else 1, saying on standard error which failed:
//   write PATH        creates or overwrites the file
//   remove PATH       removes the file
//   removetree PATH   removes the folder with all it holds, its own entry last, as rm -r does
//   run PROGRAM ARGS  executes the program with its arguments (split at spaces) and waits for it
//                     to succeed

#include <ftw.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool write(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fputs("planted\n", file);
  return std::fclose(file) == 0;
}

int treeFailures = 0;

int removeEntry(const char* entry, const struct stat*, int, struct FTW*) {
  // Every entry is tried, so one refusal doesn't keep the rest.
  if (std::remove(entry) != 0) ++treeFailures;
  return 0;
}

bool removeTree(const std::string& path) {
  treeFailures = 0;
  return ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0 && treeFailures == 0;
}

bool run(const std::string& words) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= words.size();) {
    const auto space = std::min(words.find(' ', at), words.size());
    if (space > at) parts.push_back(words.substr(at, space - at));
    at = space + 1;
  }
  if (parts.empty()) return false;
  std::vector<char*> argv;
  for (auto& part : parts) argv.push_back(part.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool take(const std::string& step, const std::string& rest) {
  if (step == "write") return write(rest);
  if (step == "remove") return std::remove(rest.c_str()) == 0;
  if (step == "removetree") return removeTree(rest);
  if (step == "run") return run(rest);
  return false;
}

}  // namespace

int main() {
  const char* script = std::getenv("ORVANE_STANDIN_SCRIPT");
  std::ifstream steps(script ? script : "");
  if (!steps) {
    std::fprintf(stderr, "no steps to take\n");
    return 2;
  }
  bool all = true;
  for (std::string line; std::getline(steps, line);) {
    const auto space = line.find(' ');
    if (space == std::string::npos) continue;
    errno = 0;
    if (take(line.substr(0, space), line.substr(space + 1))) continue;
    std::fprintf(stderr, "%s: %s\n", line.c_str(), std::strerror(errno));
    all = false;
  }
  return all ? 0 : 1;
}
