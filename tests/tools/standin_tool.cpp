// A stand-in for a tool that Orvane runs confined, and for a program planted inside one: an ELF
// program of its own (a script would need a shell, which a confined tool may not execute).
// Whatever its arguments, it takes the steps appended to its own file (fixtures/StandIn.h: the
// steps, their length in 8 bytes, then "ORVSTEPS"), found through /proc/self/exe or, when the ELF
// interpreter started it as a program (where /proc/self/exe is the interpreter), through the name
// it was started by. It reads them from itself because a confined tool keeps neither Orvane's
// environment nor the right to read the test's files. It tries every step, one a line, and exits
// 0 when all worked, else 1, saying on standard error which failed and why:
//   write PATH              creates or overwrites the file
//   remove PATH             removes the file
//   removetree PATH         removes the folder with all it holds, its own entry last, as rm -r does
//   run PROGRAM ARGS        executes the program with its arguments (split at spaces) and waits
//                           for it to succeed
//   exec PROGRAM            executes the program in its own place with the arguments it was
//                           given itself, as a version manager's shim does (the steps after it
//                           are taken only where that fails)
//   read PATH               reads the file to its end
//   copy FROM TO            writes what FROM holds to TO
//   connect unix PATH       connects to the unix socket at PATH
//   connect abstract NAME   connects to the abstract unix socket NAME
//   connect tcp PORT        connects to 127.0.0.1:PORT
//   socketpair              makes a connected pair of unix sockets
//   environment PATH        writes its environment to PATH, one NAME=value a line
//   shm ID                  attaches the System V shared memory segment ID and writes into it
//   msg ID                  sends a message to the System V message queue ID
//   sem ID                  raises the first semaphore of the System V set ID
//   key SERIAL PATH         reads the key SERIAL from the kernel's keyrings and writes it to PATH
//   linkedkey SERIAL PATH   links the user's keyring into its own session keyring, which makes
//                           what the user's keyring holds its own to read, then reads the key
//                           SERIAL as `key` does
//   socket32, socketx32     (x86-64) makes a socket by the 32-bit convention (int 0x80), or by
//                           the x32 one, whose calls a filter reading x86-64 numbers would miss
//   log PATH                appends what each later step came to ("STEP: ok", or the error) to
//                           PATH, so that a run whose output no one reads leaves its account
//   gitself                 where it is asked which program runs as git (git's trace asked for in
//                           GIT_TRACE2_EVENT, a FIFO as its last argument), answers as git's own
//                           program does: its trace's start event names its own process, it waits
//                           for the FIFO's writer to leave, and it ends there, taking no later
//                           step; elsewhere it does nothing

#include <arpa/inet.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/keyctl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr char magic[] = "ORVSTEPS";
constexpr std::size_t footer = 16;  // the length, then the magic, 8 bytes each

bool write(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::optional<std::string> read(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  const int error = errno;
  ::close(fd);
  errno = error;
  return n == 0 ? std::optional(bytes) : std::nullopt;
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

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= text.size();) {
    const auto space = std::min(text.find(' ', at), text.size());
    if (space > at) parts.push_back(text.substr(at, space - at));
    at = space + 1;
  }
  return parts;
}

bool run(const std::string& line) {
  auto parts = words(line);
  if (parts.empty()) return false;
  std::vector<char*> argv;
  for (auto& part : parts) argv.push_back(part.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int error = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0) {
    errno = error;
    return false;
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The arguments the stand-in was started with, for `exec`.
char** given = nullptr;

bool execute(const std::string& program) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (char** word = given && *given ? given + 1 : given; word && *word; ++word) argv.push_back(*word);
  argv.push_back(nullptr);
  ::execve(program.c_str(), argv.data(), environ);
  return false;
}

// A JSON string of `text`, which holds no control character.
std::string quoted(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

// Answers as git does when git's trace is asked for and its last argument is a FIFO (see gitself);
// whether it was asked.
bool answeredAsGit() {
  const char* trace = std::getenv("GIT_TRACE2_EVENT");
  int count = 0;
  while (given && given[count]) ++count;
  struct stat st;
  if (!trace || count < 2 || ::stat(given[count - 1], &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  char sid[64];
  std::snprintf(sid, sizeof sid, "standin-P%08x", static_cast<unsigned>(::getpid()));
  std::string event = "{\"event\":\"start\",\"sid\":\"" + std::string(sid) + "\",\"argv\":[";
  for (int i = 0; i < count; ++i) event += (i ? "," : "") + quoted(given[i]);
  event += "]}\n";
  std::FILE* file = std::fopen(trace, "a");
  if (!file) return false;
  std::fputs(event.c_str(), file);
  std::fclose(file);
  const auto waited = read(given[count - 1]);
  std::puts("e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
  return waited.has_value();
}

bool connectTo(int family, const sockaddr* address, socklen_t size) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, address, size) == 0;
  const int error = errno;
  // Said before it goes, so the listener sees a connection and no end of one yet.
  if (connected) ::send(fd, "hello\n", 6, MSG_NOSIGNAL);
  ::close(fd);
  errno = error;
  return connected;
}

bool connect(const std::string& how) {
  const auto parts = words(how);
  if (parts.size() != 2) return false;
  if (parts[0] == "tcp") {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::strtoul(parts[1].c_str(), nullptr, 10)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connectTo(AF_INET, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const bool abstract = parts[0] == "abstract";
  if ((!abstract && parts[0] != "unix") || parts[1].size() + 1 > sizeof address.sun_path) return false;
  // An abstract name starts with a zero byte and is as long as the address says.
  std::memcpy(address.sun_path + (abstract ? 1 : 0), parts[1].data(), parts[1].size());
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + parts[1].size() + 1);
  return connectTo(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), size);
}

bool socketPair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
  ::close(fds[0]);
  ::close(fds[1]);
  return true;
}

#if defined(__x86_64__)
bool socket32() {
  long result = 359;  // socket, in the 32-bit table
  asm volatile("int $0x80"
               : "+a"(result)
               : "b"(AF_UNIX), "c"(SOCK_STREAM), "d"(0)
               : "memory", "cc", "r8", "r9", "r10", "r11");
  if (result < 0) errno = static_cast<int>(-result);
  else ::close(static_cast<int>(result));
  return result >= 0;
}

bool socketX32() {
  constexpr long x32 = 0x40000000;
  const long fd = ::syscall(x32 | SYS_socket, AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0) ::close(static_cast<int>(fd));
  return fd >= 0;
}
#endif

int number(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

bool shm(const std::string& id) {
  void* at = ::shmat(number(id), nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) return false;
  std::memcpy(at, "planted", 8);
  ::shmdt(at);
  return true;
}

bool msg(const std::string& id) {
  struct {
    long type = 1;
    char text[8] = "planted";
  } message;
  return ::msgsnd(number(id), &message, sizeof message.text, IPC_NOWAIT) == 0;
}

bool sem(const std::string& id) {
  sembuf raise{.sem_num = 0, .sem_op = 1, .sem_flg = IPC_NOWAIT};
  return ::semop(number(id), &raise, 1) == 0;
}

bool key(const std::string& how) {
  const auto parts = words(how);
  if (parts.size() != 2) return false;
  char payload[4096];
  const long size = ::syscall(SYS_keyctl, KEYCTL_READ, number(parts[0]), payload, sizeof payload);
  return size >= 0 && write(parts[1], std::string(payload, std::min<std::size_t>(size, sizeof payload)));
}

bool linkedKey(const std::string& how) {
  return ::syscall(SYS_keyctl, KEYCTL_LINK, KEY_SPEC_USER_KEYRING, KEY_SPEC_SESSION_KEYRING) == 0 && key(how);
}

bool environment(const std::string& path) {
  std::string lines;
  for (char** entry = environ; entry && *entry; ++entry) lines += std::string(*entry) + "\n";
  return write(path, lines);
}

bool take(const std::string& step, const std::string& rest) {
  if (step == "write") return write(rest, "planted\n");
  if (step == "remove") return std::remove(rest.c_str()) == 0;
  if (step == "removetree") return removeTree(rest);
  if (step == "run") return run(rest);
  if (step == "exec") return execute(rest);
  if (step == "gitself") {
    if (answeredAsGit()) std::exit(0);
    return true;
  }
  if (step == "read") return read(rest).has_value();
  if (step == "copy") {
    const auto parts = words(rest);
    const auto bytes = parts.size() == 2 ? read(parts[0]) : std::nullopt;
    return bytes && write(parts[1], *bytes);
  }
  if (step == "connect") return connect(rest);
  if (step == "socketpair") return socketPair();
#if defined(__x86_64__)
  if (step == "socket32") return socket32();
  if (step == "socketx32") return socketX32();
#endif
  if (step == "environment") return environment(rest);
  if (step == "shm") return shm(rest);
  if (step == "msg") return msg(rest);
  if (step == "sem") return sem(rest);
  if (step == "key") return key(rest);
  if (step == "linkedkey") return linkedKey(rest);
  return false;
}

// The steps appended to the program file at `path`, if it has them.
std::optional<std::string> stepsIn(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> steps;
  struct stat st;
  char tail[footer];
  if (::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(footer) &&
      ::pread(fd, tail, footer, st.st_size - static_cast<off_t>(footer)) == static_cast<ssize_t>(footer) &&
      std::memcmp(tail + 8, magic, 8) == 0) {
    std::uint64_t length = 0;
    std::memcpy(&length, tail, 8);
    if (length <= static_cast<std::uint64_t>(st.st_size) - footer) {
      std::string text(length, '\0');
      const off_t at = st.st_size - static_cast<off_t>(footer + length);
      if (::pread(fd, text.data(), length, at) == static_cast<ssize_t>(length)) steps = text;
    }
  }
  ::close(fd);
  return steps;
}

}  // namespace

int main(int, char** argv) {
  given = argv;
  auto steps = stepsIn("/proc/self/exe");
  if (!steps && argv[0]) steps = stepsIn(argv[0]);
  if (!steps) {
    std::fprintf(stderr, "no steps to take\n");
    return 2;
  }
  bool all = true;
  std::FILE* log = nullptr;
  std::size_t at = 0;
  while (at < steps->size()) {
    const auto end = std::min(steps->find('\n', at), steps->size());
    const std::string line = steps->substr(at, end - at);
    at = end + 1;
    const auto space = line.find(' ');
    const std::string step = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (step.empty()) continue;
    errno = 0;
    bool done = false;
    if (step == "log") {
      if (log) std::fclose(log);
      log = std::fopen(rest.c_str(), "a");
      if (log) continue;
    } else {
      done = take(step, rest);
    }
    const std::string outcome = done ? "ok" : std::strerror(errno);
    if (log) std::fprintf(log, "%s: %s\n", line.c_str(), outcome.c_str());
    if (done) continue;
    std::fprintf(stderr, "%s: %s\n", line.c_str(), outcome.c_str());
    all = false;
  }
  if (log) std::fclose(log);
  return all ? 0 : 1;
}
