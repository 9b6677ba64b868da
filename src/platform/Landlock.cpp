#include "platform/Landlock.h"

#include <elf.h>
#include <fcntl.h>
#include <linux/keyctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/Held.h"
#include "platform/CallFilter.h"
#include "platform/Installed.h"

namespace orvane::platform::Landlock {

namespace {

// The kernel's constants (linux/landlock.h), spelled out here: Debian's headers stop at ABI 2,
// and the rights of later ABIs are plain bits the running kernel says it knows.
constexpr unsigned versionFlag = 1U << 0;  // LANDLOCK_CREATE_RULESET_VERSION
constexpr int pathBeneath = 1;             // LANDLOCK_RULE_PATH_BENEATH

namespace fs {
constexpr std::uint64_t execute = 1ULL << 0;
constexpr std::uint64_t writeFile = 1ULL << 1;
constexpr std::uint64_t readFile = 1ULL << 2;
constexpr std::uint64_t readDir = 1ULL << 3;
constexpr std::uint64_t removeDir = 1ULL << 4;
constexpr std::uint64_t removeFile = 1ULL << 5;
constexpr std::uint64_t makeChar = 1ULL << 6;
constexpr std::uint64_t makeDir = 1ULL << 7;
constexpr std::uint64_t makeReg = 1ULL << 8;
constexpr std::uint64_t makeSock = 1ULL << 9;
constexpr std::uint64_t makeFifo = 1ULL << 10;
constexpr std::uint64_t makeBlock = 1ULL << 11;
constexpr std::uint64_t makeSym = 1ULL << 12;
constexpr std::uint64_t refer = 1ULL << 13;     // ABI 2
constexpr std::uint64_t truncate = 1ULL << 14;  // ABI 3
constexpr std::uint64_t ioctlDev = 1ULL << 15;  // ABI 5
// The rights a rule on a file (not a folder) may carry.
constexpr std::uint64_t ofFiles = execute | writeFile | readFile | truncate | ioctlDev;
}  // namespace fs

namespace net {
constexpr std::uint64_t bindTcp = 1ULL << 0;     // ABI 4
constexpr std::uint64_t connectTcp = 1ULL << 1;  // ABI 4
}  // namespace net

namespace scope {
constexpr std::uint64_t abstractUnixSocket = 1ULL << 0;  // ABI 6
constexpr std::uint64_t signal = 1ULL << 1;              // ABI 6
}  // namespace scope

// ABI 7: the kernel's audit log records what the confined program is refused after it starts, so
// a refused write (someone racing git) leaves a trace where the administrator looks.
constexpr unsigned logNewExecOn = 1U << 1;  // LANDLOCK_RESTRICT_SELF_LOG_NEW_EXEC_ON

struct RulesetAttr {
  std::uint64_t handledFs = 0;
  std::uint64_t handledNet = 0;  // ABI 4
  std::uint64_t scoped = 0;      // ABI 6
};

struct PathBeneathAttr {
  std::uint64_t allowed;
  std::int32_t parentFd;
} __attribute__((packed));

// What each ABI handles: everything it knows, so nothing it knows is left allowed by default.
std::uint64_t handledFs(int abi) {
  std::uint64_t rights = fs::execute | fs::writeFile | fs::readFile | fs::readDir | fs::removeDir | fs::removeFile |
                         fs::makeChar | fs::makeDir | fs::makeReg | fs::makeSock | fs::makeFifo | fs::makeBlock |
                         fs::makeSym;
  if (abi >= 2) rights |= fs::refer;
  if (abi >= 3) rights |= fs::truncate;
  if (abi >= 5) rights |= fs::ioctlDev;
  return rights;
}

std::uint64_t handledNet(int abi) { return abi >= 4 ? net::bindTcp | net::connectTcp : 0; }
std::uint64_t scoped(int abi) { return abi >= 6 ? scope::abstractUnixSocket | scope::signal : 0; }
unsigned restrictFlags(int abi) { return abi >= 7 ? logNewExecOn : 0; }

// The size of the ruleset attribute that each ABI reads.
std::size_t attrSize(int abi) {
  if (abi >= 6) return sizeof(RulesetAttr);
  if (abi >= 4) return offsetof(RulesetAttr, scoped);
  return offsetof(RulesetAttr, handledNet);
}

// Reading a file, or listing a folder.
constexpr std::uint64_t reading = fs::readFile | fs::readDir;
// Writing beneath a folder: files and folders made, written, renamed (across folders too, which
// is what REFER allows) and removed. No links, FIFOs, sockets or devices are made.
constexpr std::uint64_t writing = reading | fs::writeFile | fs::removeDir | fs::removeFile | fs::makeDir |
                                  fs::makeReg | fs::refer | fs::truncate;
constexpr std::uint64_t writingFile = fs::readFile | fs::writeFile | fs::truncate;
constexpr std::uint64_t running = fs::execute | fs::readFile | fs::readDir;

// What every program needs to start and run, read only: the loader's cache and the libraries
// (with the C library's character sets and locale archive), message catalogues, time zones (which
// /etc/localtime leads to), the names of users and groups, the processor count that sizes a
// tool's threads, and the devices that give nothing away. Each is the system's own, changed by the
// administrator only, so links are followed (/lib is one where /usr is merged). Nothing else of
// /etc (as root, a child would read the machine's keys there) and nothing of /proc (where other
// processes' command lines can be read); git, rm, git-lfs and rustup start without them.
const std::vector<std::string>& systemReads() {
  static const std::vector<std::string> paths = {
      "/lib", "/lib32", "/lib64", "/libx32", "/usr/lib", "/usr/lib32", "/usr/lib64", "/usr/libx32", "/usr/local/lib",
      "/etc/ld.so.cache", "/etc/ld.so.preload",
      "/usr/share/locale", "/usr/share/zoneinfo", "/etc/localtime",
      "/etc/passwd", "/etc/group", "/etc/nsswitch.conf",
      "/sys/devices/system/cpu",
      "/dev/null", "/dev/zero", "/dev/random", "/dev/urandom"};
  return paths;
}

int kernelAbi() {
  static const int offered = [] {
    const long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, versionFlag);
    return version > 0 ? static_cast<int>(version) : 0;
  }();
  return offered;
}

std::string errorText(int error) { return std::error_code(error, std::generic_category()).message(); }

int addRule(int ruleset, int fd, std::uint64_t allowed) {
  PathBeneathAttr attr{.allowed = allowed, .parentFd = fd};
  return ::syscall(SYS_landlock_add_rule, ruleset, pathBeneath, &attr, 0) == 0 ? 0 : errno;
}

// A rule on what `path` leads to (links followed), masked to what the ABI handles and, for a
// file, to the rights a file can carry. Absent `path` adds nothing.
int addPathRule(int ruleset, int abi, const std::string& path, std::uint64_t allowed, bool& added) {
  added = false;
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  struct stat st;
  int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (error == 0) {
    std::uint64_t rights = allowed & handledFs(abi);
    if (!S_ISDIR(st.st_mode)) rights &= fs::ofFiles;
    error = addRule(ruleset, fd, rights);
    added = error == 0;
  }
  ::close(fd);
  return error;
}

// A rule on the entry at `path` itself when it is of `kind` (S_IFREG, S_IFDIR), reached from the
// root: a link there or on the way, or anything else, adds nothing, so the rule never reaches what
// someone else chose to lead it to.
int addHeldRule(int ruleset, int abi, const std::string& path, std::uint64_t allowed, mode_t kind) {
  const HeldItem item = HeldItem::reach(path);
  if (!item.held() || !item.now) return 0;
  const int fd = ::openat(item.parent.fd(), item.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  struct stat st;
  int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (error == 0 && (st.st_mode & S_IFMT) == kind)
    error = addRule(ruleset, fd, allowed & handledFs(abi) & (kind == S_IFDIR ? ~0ULL : fs::ofFiles));
  ::close(fd);
  return error;
}

template <typename Header, typename Program>
std::string interpreterIn(int fd) {
  Header header;
  if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return "";
  if (header.e_phentsize != sizeof(Program)) return "";
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Program program;
    const off_t at = static_cast<off_t>(header.e_phoff + i * sizeof(Program));
    if (::pread(fd, &program, sizeof program, at) != static_cast<ssize_t>(sizeof program)) return "";
    if (program.p_type != PT_INTERP) continue;
    // A path, not a book: PATH_MAX bounds what the kernel itself would load.
    if (program.p_filesz == 0 || program.p_filesz > 4096) return "";
    std::string path(program.p_filesz, '\0');
    const auto size = static_cast<ssize_t>(program.p_filesz);
    if (::pread(fd, path.data(), path.size(), static_cast<off_t>(program.p_offset)) != size) return "";
    path.resize(std::strlen(path.c_str()));
    return path;
  }
  return "";
}

Installed<Seams>& installed() {
  static Installed<Seams> seams;
  return seams;
}

// The child leaves the user's session keyring for a new one, empty and nameless, that goes when the
// child does: the keys it holds, and those of the user's keyring that it links to, are no longer
// the child's to read. The user's keyring itself is still named by its special id; the call filter
// is what keeps the child from asking it, or any keyring. Credentials are a thread's own, so
// Orvane's other threads keep the user's session. Where the filter applies, and on a kernel built
// without keys, this may fail without harm.
int leaveSessionKeyring(bool filtered) {
  if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) >= 0) return 0;
  return filtered || errno == ENOSYS ? 0 : errno;
}

}  // namespace

int abi() {
  const int offered = kernelAbi();
  const auto highest = installed().get().highestAbi;
  return highest ? std::clamp(*highest, 0, offered) : offered;
}

void setSeams(Seams seams) { installed().set(seams); }

std::shared_ptr<const Anchor> Anchor::open(const std::string& folder) { return of(HeldFolder::reach(folder)); }

std::shared_ptr<const Anchor> Anchor::of(HeldFolder folder) {
  if (!folder.held()) return nullptr;
  return std::shared_ptr<const Anchor>(new Anchor(folder.release()));
}

Anchor::~Anchor() { ::close(fd_); }

bool Anchor::namedBy(const std::string& path) const {
  const HeldItem named = HeldItem::reach(path);
  const auto held = identityOf(fd_);
  return held && named.holds(*held);
}

bool Anchor::removeIfEmptyAt(const std::string& path) const {
  const HeldItem named = HeldItem::reach(path);
  const auto held = identityOf(fd_);
  // Only this folder goes, through the folder that holds it; unlinkat removes only an empty
  // folder, and never a mount point.
  if (held && named.holds(*held) && ::unlinkat(named.parent.fd(), named.name.c_str(), AT_REMOVEDIR) != 0) return false;
  if (!named.held()) return named.parent.failure().kind == Unreached::Kind::missing;
  return !identityAt(named.parent.fd(), named.name);
}

int Anchor::removeEntry(const std::string& name) const {
  // One name of this folder, never a path through others (whose links unlinkat would follow).
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return EINVAL;
  // Without AT_REMOVEDIR a folder by that name stays (EISDIR), whatever it holds.
  if (::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT) return 0;
  return errno;
}

Ruleset::Made Ruleset::make(const Rules& rules) {
  const int level = Landlock::abi();
  if (level == 0) return {nullptr, Failure{"this kernel doesn't offer Landlock"}};
  RulesetAttr attr{.handledFs = handledFs(level), .handledNet = handledNet(level), .scoped = scoped(level)};
  const int fd = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, attrSize(level), 0));
  if (fd < 0) return {nullptr, Failure{"Landlock refused the rules: " + errorText(errno)}};
  std::shared_ptr<const Ruleset> ruleset(new Ruleset(fd, level, CallFilter::available()));
  bool added = false;
  const auto failed = [](const std::string& what, int error) {
    return Made{nullptr, Failure{"Landlock refused the rule for " + what + ": " + errorText(error)}};
  };
  for (const auto& path : systemReads())
    if (int error = addPathRule(fd, level, path, reading, added)) return failed(path, error);
  for (const auto& file : rules.systemFiles)
    if (int error = addPathRule(fd, level, file, fs::readFile, added)) return failed(file, error);
  for (const auto& file : rules.readableFiles)
    if (int error = addHeldRule(fd, level, file, fs::readFile, S_IFREG)) return failed(file, error);
  for (const auto& folder : rules.listable)
    if (int error = addHeldRule(fd, level, folder, fs::readDir, S_IFDIR)) return failed(folder, error);
  for (const auto& anchor : rules.writable)
    if (int error = addRule(fd, anchor->fd(), writing & handledFs(level))) return failed("a folder to write in", error);
  for (const auto& file : rules.writableFiles)
    if (int error = addPathRule(fd, level, file, writingFile, added)) return failed(file, error);
  for (const auto& program : rules.programs) {
    if (int error = addPathRule(fd, level, program, running, added)) return failed(program, error);
    const std::string interpreter = added ? interpreterOf(program) : "";
    if (!interpreter.empty())
      if (int error = addPathRule(fd, level, interpreter, running, added)) return failed(interpreter, error);
  }
  return {ruleset, std::nullopt};
}

Ruleset::~Ruleset() { ::close(fd_); }

int Ruleset::enforceOnThisThread() const {
  if (const int error = leaveSessionKeyring(filtersCalls_)) return error;
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
  if (::syscall(SYS_landlock_restrict_self, fd_, restrictFlags(abi_)) != 0) return errno;
  return filtersCalls_ ? CallFilter::applyToThisThread() : 0;
}

std::string interpreterOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "";
  struct stat st;
  unsigned char ident[EI_NIDENT] = {};
  std::string interpreter;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, ident, sizeof ident, 0) == EI_NIDENT &&
      std::memcmp(ident, ELFMAG, SELFMAG) == 0) {
    if (ident[EI_CLASS] == ELFCLASS64) interpreter = interpreterIn<Elf64_Ehdr, Elf64_Phdr>(fd);
    else if (ident[EI_CLASS] == ELFCLASS32) interpreter = interpreterIn<Elf32_Ehdr, Elf32_Phdr>(fd);
  }
  ::close(fd);
  return interpreter;
}

}  // namespace orvane::platform::Landlock
