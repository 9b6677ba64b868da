#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Installed.h"
#include "platform/Paths.h"
#include "platform/Rename.h"

namespace orvane::platform {

namespace {

// A replaced file keeps its permissions; a new one gets the usual 0644 less the umask.
mode_t modeFor(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644 & ~mask;
}

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::string_view nameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t suffixLength = 6;

bool allOf(std::string_view text, std::string_view characters) {
  return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

// Whether `entry` is a temporary name of `name`'s writers: ".<name>.tmp-" and six letters or
// digits (also what mkostemp gave before), or the "<digits>-<digits>" the autostart entry's
// writer once used.
bool isTemporaryOf(std::string_view entry, const std::string& name) {
  const std::string prefix = "." + name + std::string(temporaryMark);
  if (!entry.starts_with(prefix)) return false;
  const std::string_view suffix = entry.substr(prefix.size());
  if (suffix.size() == suffixLength && allOf(suffix, nameCharacters)) return true;
  const std::size_t dash = suffix.find('-');
  constexpr std::string_view digits = "0123456789";
  return dash != std::string_view::npos && allOf(suffix.substr(0, dash), digits) && allOf(suffix.substr(dash + 1), digits);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A live writer holds its temporary's flock from just after creating it until after the rename,
// so a temporary whose flock can be taken has no writer left. It is removed only while this
// holds that flock and the name still leads to the same file.
void removeIfStale(int folder, const std::string& temporary) {
  struct stat named;
  if (::fstatat(folder, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
      named.st_uid != ::geteuid())
    return;
  const int fd = ::openat(folder, temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened, again;
  if (::fstat(fd, &opened) == 0 && sameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folder, temporary.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(again, opened))
    ::unlinkat(folder, temporary.c_str(), 0);
  ::close(fd);
}

Installed<SyncSeams>& syncSeams() {
  static Installed<SyncSeams> seams;
  return seams;
}

// What a sync waits for: the file's data and all it says of it, or only what reading it back
// needs (fdatasync, for a journal appended to).
enum class Sync { whole, data };

// fsync (or fdatasync), told to the seam once it is done: the errno of a sync that failed, else 0.
int synced(int fd, Sync what = Sync::whole) {
  const int error = (what == Sync::data ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : errno;
  if (auto watch = syncSeams().get().synced) watch(fd);
  return error;
}

// The size in the inode is only a hint (files in /proc report 0), so the limit is enforced on
// what is actually read: one byte past it is enough to know the file is too large.
FileRead readOpened(int fd, std::size_t limit) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {std::nullopt, ReadFailure::unreadable};
  if (!S_ISREG(st.st_mode)) return {std::nullopt, ReadFailure::notRegularFile};
  if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > limit) return {std::nullopt, ReadFailure::tooLarge};
  std::string contents;
  char buffer[65536];
  for (;;) {
    std::size_t wanted = std::min(sizeof buffer, limit + 1 - contents.size());
    ssize_t n = ::read(fd, buffer, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {std::nullopt, ReadFailure::unreadable};
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
    if (contents.size() > limit) return {std::nullopt, ReadFailure::tooLarge};
  }
  return {std::move(contents), std::nullopt};
}

}  // namespace

bool writeAll(int fd, const std::string& contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}


std::optional<Failure> refusalOf(int error) {
  switch (error) {
    case ELOOP: return Failure{"it's a symbolic link, not a file"};
    case EISDIR: return Failure{"it's a folder, not a file"};
    // A FIFO opened for writing without a reader, a socket, a device without its driver.
    case ENXIO:
    case ENODEV: return Failure{"it isn't a regular file"};
    default: return std::nullopt;
  }
}

OwnFile OwnFile::open(const std::string& path, Access access) {
  OwnFile file;
  const int flags = access == Access::read ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT;
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    file.error_ = errno;
    file.refusal_ = refusalOf(file.error_);
    return file;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) file.error_ = errno;
  else if (S_ISDIR(st.st_mode)) file.refusal_ = refusalOf(EISDIR);
  else if (!S_ISREG(st.st_mode)) file.refusal_ = refusalOf(ENXIO);
  // No link is 1 too: a reader may hold a journal that a compaction has just removed.
  else if (st.st_nlink > 1) file.refusal_ = Failure{"it has other hard links"};
  if (file.error_ != 0 || file.refused()) {
    if (file.error_ == 0) file.error_ = EINVAL;
    ::close(fd);
    return file;
  }
  file.fd_ = fd;
  return file;
}

OwnFile::OwnFile(OwnFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), refusal_(std::move(other.refusal_)) {}

OwnFile& OwnFile::operator=(OwnFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    refusal_ = std::move(other.refusal_);
  }
  return *this;
}

OwnFile::~OwnFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OwnFile::missing() const { return fd_ < 0 && error_ == ENOENT; }

std::string OwnFile::reason() const { return refused() ? refusal_->why : std::strerror(error_); }

int OwnFile::append(std::string_view text, bool sync) const {
  errno = 0;
  if (!writeAll(fd_, std::string(text))) return errno ? errno : EIO;
  return sync ? synced(fd_, Sync::data) : 0;
}

int forEachLine(int fd, std::size_t longest, const std::function<void(std::string_view)>& line) {
  constexpr std::size_t pieceSize = 65536;
  std::unique_ptr<char[]> piece(new char[pieceSize]);
  std::string started;  // the start of a line that runs on past the piece read
  bool overlong = false;
  for (;;) {
    const ssize_t n = ::read(fd, piece.get(), pieceSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    std::string_view rest(piece.get(), static_cast<std::size_t>(n));
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view part = rest.substr(0, end);
      if (!overlong && started.size() + part.size() > longest) {
        overlong = true;
        started.clear();
      }
      if (end == std::string_view::npos) {
        if (!overlong) started.append(part);
        break;
      }
      if (!overlong && started.empty()) line(part);
      else if (!overlong) line(started.append(part));
      started.clear();
      overlong = false;
      rest.remove_prefix(end + 1);
    }
  }
  if (!overlong && !started.empty()) line(started);
  return 0;
}

FileRead readWholeFile(const std::string& path, std::size_t limit) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that never comes.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, errno == ENOENT || errno == ENOTDIR ? ReadFailure::missing : ReadFailure::unreadable};
  FileRead result = readOpened(fd, limit);
  ::close(fd);
  return result;
}

std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
  return readWholeFile(path, limit).contents;
}

int openTemporary(int folder, const std::string& name, std::string& temporary) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, nameCharacters.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = "." + name + std::string(temporaryMark);
    for (std::size_t i = 0; i < suffixLength; ++i) temporary += nameCharacters[pick(random)];
    const int fd = ::openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    // A writer clearing stale temporaries took it in the moment before the lock: it is gone.
    struct stat st;
    if (locked == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    const int error = locked == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0) {
      ::unlinkat(folder, temporary.c_str(), 0);
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

void clearStaleTemporaries(int folder, const std::string& name) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (!entries) {
    ::close(listing);
    return;
  }
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(entries))
    if (isTemporaryOf(entry->d_name, name)) found.push_back(entry->d_name);
  ::closedir(entries);
  for (const std::string& temporary : found) removeIfStale(folder, temporary);
}

WriteResult writeFileAtomically(const std::string& path, const std::string& contents, WriteOptions options) {
  const std::string parent = parentPath(path), folderPath = parent.empty() ? "." : parent, name = lastComponent(path);
  const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {errno};
  clearStaleTemporaries(folder, name);
  std::string temporary;
  const int fd = openTemporary(folder, name, temporary);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    if (::fchmod(fd, modeFor(path)) != 0 || !writeAll(fd, contents)) error = errno;
    else if (options.synced) error = synced(fd);
    // Renamed while still held, so that no other writer takes it for a dead one's.
    if (error == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) error = errno;
    if (error != 0) ::unlinkat(folder, temporary.c_str(), 0);
    ::close(fd);
  }
  // The rename is on disk only once the folder is: until then a crash can bring back the old file.
  // A file system that can't sync a folder (EINVAL) keeps its own order.
  if (error == 0 && options.synced) {
    const int folderError = synced(folder);
    if (folderError != EINVAL) error = folderError;
  }
  ::close(folder);
  return {error};
}

void setSyncSeams(SyncSeams seams) { syncSeams().set(std::move(seams)); }

std::string FileLock::file(const std::string& path) { return path + ".lock"; }

namespace {

std::string openFailure(int error) {
  const auto refusal = refusalOf(error);
  return refusal ? refusal->why : std::strerror(error);
}

// The reason a lock file that opened is no lock of Orvane's, or nothing when it is one.
std::optional<Failure> unfit(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Failure{std::strerror(errno)};
  if (!S_ISREG(st.st_mode)) return Failure{"it isn't a regular file"};
  if (st.st_uid != ::geteuid()) return Failure{"it belongs to another user"};
  return std::nullopt;
}

LockRefusal unusable(const std::string& file, std::string reason) {
  return {LockRefusal::Kind::unusable, file, std::move(reason)};
}

}  // namespace

LockAttempt FileLock::attempt(const std::string& path, bool wait) {
  const std::string lockFile = file(path);
  const std::string folder = parentPath(lockFile);
  if (!folder.empty() && !makeDirectories(folder))
    return {nullptr, unusable(lockFile, "its folder can't be created: " + std::string(std::strerror(errno)))};
  // O_NONBLOCK: a FIFO in the lock's place must not hold the open; it is refused below.
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return {nullptr, unusable(lockFile, openFailure(errno))};
  std::unique_ptr<FileLock> lock(new FileLock());
  lock->fd_ = fd;  // closes with the object
  if (auto reason = unfit(fd)) return {nullptr, unusable(lockFile, reason->why)};
  int result;
  while ((result = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (result == 0) return {std::move(lock), std::nullopt};
  if (errno == EWOULDBLOCK) return {nullptr, LockRefusal{LockRefusal::Kind::held, lockFile, ""}};
  return {nullptr, unusable(lockFile, std::strerror(errno))};
}

LockAttempt FileLock::tryTake(const std::string& path) { return attempt(path, false); }
LockAttempt FileLock::take(const std::string& path) { return attempt(path, true); }

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

namespace LiveMark {

namespace {

// Offsets below 2^62, so that a byte at any of them lies well within what a lock can reach.
constexpr std::uint64_t markRange = std::uint64_t{1} << 62;

struct flock byteAt(std::uint64_t mark, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(mark);
  lock.l_len = 1;
  return lock;
}

// The marks file opened as one of Orvane's own files, else -1.
int openMarks(const std::string& file, int flags) {
  const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd >= 0 && unfit(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The mark held, per file, by the process that took it: a forked child holds its parent's lock
// through the description they share, and takes a mark of its own, or its lines would live as
// long as its parent. The descriptor stays open for the life of the process.
struct Taken {
  pid_t process = 0;
  std::uint64_t mark = 0;
};

std::optional<std::uint64_t> take(const std::string& file) {
  const int fd = openMarks(file, O_RDWR | O_CREAT);
  if (fd < 0) return std::nullopt;
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::uint64_t> pick(1, markRange - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::uint64_t mark = pick(random);
    struct flock lock = byteAt(mark, F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return mark;
    if (errno != EAGAIN && errno != EACCES) break;  // else another process's mark: pick again
  }
  ::close(fd);
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> own(const std::string& file) {
  static std::mutex lock;
  static std::map<std::string, Taken> taken;
  std::lock_guard guard(lock);
  auto found = taken.find(file);
  if (found != taken.end() && found->second.process == ::getpid()) return found->second.mark;
  const auto mark = take(file);
  if (mark) taken[file] = {::getpid(), *mark};
  return mark;
}

bool held(const std::string& file, std::uint64_t mark) {
  if (mark == 0 || mark >= markRange) return false;
  const int fd = openMarks(file, O_RDONLY);
  if (fd < 0) return false;
  // Asked through a description of its own, a lock of this very process's shows as held too.
  struct flock probe = byteAt(mark, F_WRLCK);
  const bool taken = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return taken;
}

}  // namespace LiveMark

bool makeDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  std::string parent = parentPath(path);
  if (!parent.empty() && parent != path) makeDirectories(parent);
  return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && isDirectory(path));
}

bool makeFolder(const std::string& path, unsigned mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST;
}

std::unique_ptr<TemporaryFolder> TemporaryFolder::make(const std::string& prefix) {
  const char* variable = std::getenv("TMPDIR");
  const auto base = variable ? environmentPath(variable) : std::nullopt;
  std::string pattern = joinPath(base.value_or("/tmp"), prefix + "-XXXXXX");
  if (!::mkdtemp(pattern.data())) return nullptr;
  return std::unique_ptr<TemporaryFolder>(new TemporaryFolder(pattern));
}

TemporaryFolder::TemporaryFolder(std::string path) : path_(std::move(path)) {}

TemporaryFolder::~TemporaryFolder() {
  for (const auto& name : names_) ::unlink(joinPath(path_, name).c_str());
  ::rmdir(path_.c_str());
}

WriteResult TemporaryFolder::write(const std::string& name, const std::string& contents) {
  auto written = writeFileAtomically(joinPath(path_, name), contents, {.synced = false});
  if (written && std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
  return written;
}

bool removeOwnFile(const std::string& path) {
  if (parentPath(path) != appSupportDir()) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool setAside(const std::string& path) {
  std::string stem = path + ".unreadable-" + std::to_string(std::time(nullptr));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string aside = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    int error = renameNoReplace(path, aside);
    if (error != EEXIST) return error == 0;
  }
  return false;
}

}  // namespace orvane::platform
