#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <nlohmann/json.hpp>

#include "core/Shell.h"
#include "core/Wording.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"

// Which git a wrapper runs. Git is asked to hash a FIFO that no one writes to, so that it waits,
// alive, once it has started; its trace (trace2's event format, written to a file Orvane reads)
// names its process in its session id, and while it waits the kernel names its program.
namespace orvane::Shell {

namespace {

constexpr auto patience = std::chrono::seconds(10);
constexpr auto pause = std::chrono::milliseconds(2);

// What a file is, for a cache that takes an edited wrapper for a new one.
struct FileKey {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t modified = 0;
  off_t size = 0;

  auto operator<=>(const FileKey&) const = default;
  static std::optional<FileKey> of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileKey{st.st_dev, st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec, st.st_size};
  }
};

// The process of the git whose start event, in the trace text `trace`, has `fifo` among its
// words: the number ending its session id ("…-P0000abcd"; a nested session's last part is its own).
std::optional<pid_t> tracedProcess(const std::string& trace, const std::string& fifo) {
  for (const auto& line : splitNonEmpty(trace.substr(0, trace.rfind('\n') + 1), '\n')) {
    const auto event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object() || event.value("event", "") != "start" || !event.contains("argv")) continue;
    const auto& words = event["argv"];
    if (!words.is_array() || std::find(words.begin(), words.end(), fifo) == words.end()) continue;
    std::string sid = event.value("sid", "");
    sid = sid.substr(sid.rfind('/') + 1);
    const auto at = sid.rfind("-P");
    if (at == std::string::npos) continue;
    char* end = nullptr;
    const unsigned long pid = std::strtoul(sid.c_str() + at + 2, &end, 16);
    if (*end == '\0' && pid > 0) return static_cast<pid_t>(pid);
  }
  return std::nullopt;
}

// The program the process runs, as the kernel names it, while that path still leads to it.
std::optional<std::string> programOf(pid_t pid) {
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  char buffer[4096];
  const ssize_t length = ::readlink(exe.c_str(), buffer, sizeof buffer);
  if (length <= 0 || length == static_cast<ssize_t>(sizeof buffer)) return std::nullopt;
  const std::string path(buffer, static_cast<std::size_t>(length));
  const auto running = FileKey::of(exe), named = FileKey::of(path);
  if (!running || !named || running->device != named->device || running->inode != named->inode) return std::nullopt;
  return path;
}

// Orvane's environment as the user's shell would hand it to git, less what tells git anything
// (settings, a repository, a trace), then what keeps git from every setting and repository.
std::vector<std::string> askingEnvironment(const std::string& folder, const std::string& trace) {
  std::vector<std::string> environment;
  for (auto& entry : platform::currentEnvironment())
    if (!entry.starts_with("GIT_") && !entry.starts_with("LC_ALL=")) environment.push_back(std::move(entry));
  for (std::string setting : {std::string("GIT_CONFIG_NOSYSTEM=1"), std::string("GIT_CONFIG_GLOBAL=/dev/null"),
                              std::string("LC_ALL=C"), std::string("GIT_TERMINAL_PROMPT=0"),
                              "GIT_CEILING_DIRECTORIES=" + platform::parentPath(folder), "GIT_TRACE2_EVENT=" + trace})
    environment.push_back(std::move(setting));
  return environment;
}

// Lets git go on: it opened the FIFO to read, and reads its end once the writer is gone.
void release(const std::string& fifo, const std::future<platform::ProcessResult>& run,
             std::chrono::steady_clock::time_point deadline) {
  while (run.wait_for(pause) != std::future_status::ready && std::chrono::steady_clock::now() < deadline) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
  }
}

GitProgram ask(const std::string& git) {
  const auto unknown = [&](const std::string& why) {
    return GitProgram{git, Failure{"Orvane can't tell which git " + homeForm(git) + " runs: " + why}};
  };
  auto folder = platform::TemporaryFolder::make("orvane-git-which");
  if (!folder || !folder->write("trace", "")) return unknown("no folder could be made to ask it in");
  const std::string fifo = platform::joinPath(folder->path(), "wait"), trace = platform::joinPath(folder->path(), "trace");
  const auto held = platform::HeldFolder::reach(folder->path());
  if (::mkfifo(fifo.c_str(), 0600) != 0 || !held.held() || neutralFolder() < 0)
    return unknown("no folder could be made to ask it in");
  const auto deadline = std::chrono::steady_clock::now() + patience;
  auto run = std::async(std::launch::async, [&] {
    // Started where it would find nothing of a repository's (a shim reads the version to run in
    // its working folder and those above it, which in a temporary folder are /tmp's, anyone's),
    // the git it starts goes to the empty folder through the descriptor held for it.
    return platform::runProcess({.executable = git,
                                 .arguments = {"-C", platform::passedPath(0), "hash-object", "--no-filters", fifo},
                                 .environment = askingEnvironment(folder->path(), trace),
                                 .timeout = std::chrono::duration<double>(patience).count(),
                                 .killGrace = 1,
                                 .folder = neutralFolder(),
                                 .passed = {held.fd()}});
  });
  std::optional<pid_t> pid;
  while (!pid && run.wait_for(pause) != std::future_status::ready && std::chrono::steady_clock::now() < deadline)
    pid = tracedProcess(platform::readWholeFile(trace, 1 << 20).contents.value_or(""), fifo);
  const auto program = pid ? programOf(*pid) : std::nullopt;
  release(fifo, run, deadline);
  const auto ran = run.get();
  ::unlink(fifo.c_str());
  if (!pid) {
    const std::string said = trim(ran.err);
    return unknown(ran.launchError ? ran.launchError->why
                   : ran.timedOut  ? "it started no git within " + std::to_string(patience.count()) + " seconds"
                                   : "it started no git" + (said.empty() ? "" : " (" + said.substr(0, said.find('\n')) + ")"));
  }
  if (!program) return unknown("the kernel didn't say which program its git is");
  // git itself, by whatever link it was named: it keeps its name.
  const auto named = FileKey::of(git), running = FileKey::of(*program);
  if (named && running && named->device == running->device && named->inode == running->inode) return {git, std::nullopt};
  return {*program, std::nullopt};
}

}  // namespace

GitProgram gitProgram(const std::string& git) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, FileKey>, GitProgram> asked;
  const auto key = FileKey::of(git);
  if (!key) return {git, Failure{"Orvane can't tell which git " + homeForm(git) + " runs: it isn't there"}};
  std::lock_guard guard(mutex);
  auto found = asked.find({git, *key});
  if (found == asked.end()) found = asked.emplace(std::pair{git, *key}, ask(git)).first;
  return found->second;
}

}  // namespace orvane::Shell
