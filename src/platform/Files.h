#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Failure.h"

namespace orvane::platform {

// Whole files Orvane reads (its own records and what tools leave on disk) are small; anything
// larger is not what it claims to be.
constexpr std::size_t defaultReadLimit = 16 * 1024 * 1024;

enum class ReadFailure { missing, notRegularFile, tooLarge, unreadable };

// The contents of a whole file, or why there are none.
struct FileRead {
  std::optional<std::string> contents;
  std::optional<ReadFailure> failure;  // set exactly when contents is absent
};

// Reads a whole regular file (a link to one is followed) of at most `limit` bytes. It opens without
// blocking and reads nothing from a FIFO, socket or device, so a crafted file in the place of a
// record can neither hang the caller nor fill its memory.
FileRead readWholeFile(const std::string& path, std::size_t limit = defaultReadLimit);
std::optional<std::string> readFile(const std::string& path, std::size_t limit = defaultReadLimit);

// One of Orvane's own files (the history and its journal), open. They are used only as regular
// files with one link, reached without following a link at their name and opened without waiting:
// a link planted at the name would lead a read or a write to a file elsewhere, a second link would
// make a user's file one of Orvane's (a record appended to it), and a FIFO would hold the open for
// ever, with the history's lock held.
class OwnFile {
 public:
  enum class Access {
    read,
    append,  // written at its end only; created, with mode 0600, where nothing is at the name
  };
  // Opened without following a link at the name, without waiting, and never as a terminal.
  static OwnFile open(const std::string& path, Access access);

  OwnFile() = default;
  OwnFile(OwnFile&& other) noexcept;
  OwnFile& operator=(OwnFile&& other) noexcept;
  OwnFile(const OwnFile&) = delete;
  OwnFile& operator=(const OwnFile&) = delete;
  ~OwnFile();

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Nothing is at the name, and nothing was to be created there.
  bool missing() const;
  // Something that is no file of Orvane's is at the name (a link, a folder, a FIFO, a file with
  // other links), as opposed to a failure of the system (no space, no permission).
  bool refused() const { return refusal_.has_value(); }
  // Why it isn't open, for people: "it's a symbolic link, not a file", or the system's reason.
  std::string reason() const;
  // Writes all of `text` at the end of a file opened to append, in one write where the system
  // allows, and with `sync` waits until it is on disk. The errno of the step that failed, else 0.
  int append(std::string_view text, bool sync) const;

 private:
  int fd_ = -1;
  int error_ = 0;
  std::optional<Failure> refusal_;
};

// Why a name can't be opened as one of Orvane's own files, for an errno of the open that is
// about the kind of thing at the name (a link, a folder, a FIFO without a reader); absent for
// any other errno, which is the system's own failure.
std::optional<Failure> refusalOf(int error);

// Reads the open file `fd` to its end, a piece at a time, and hands `line` each line without its
// line break (the last one may have none), so a file of any length is read in bounded memory. A
// line longer than `longest` bytes is passed over. The errno of a read that failed, else 0.
int forEachLine(int fd, std::size_t longest, const std::function<void(std::string_view)>& line);

// What a write gave: the errno of the step that failed, 0 when the file is in place.
struct WriteResult {
  int error = 0;
  explicit operator bool() const { return error == 0; }
};

struct WriteOptions {
  // Whether the new file is on disk once the write returns. Without, a crash may bring back the
  // old file (or leave the new one empty); readers still see one or the other, whole.
  bool synced = true;
};

// Writes through a temporary file beside the target, fsyncs it, renames it over the target and
// fsyncs the folder, so a reader (in any process) sees the old file or the new one, whole, and the
// new one is on disk once this returns. Temporaries of the target
// that writers killed mid-write left behind are cleared first (clearStaleTemporaries).
WriteResult writeFileAtomically(const std::string& path, const std::string& contents, WriteOptions options = {});

// Where a test watches Orvane's own files reach the disk: `synced` is called with each descriptor
// that writeFileAtomically has just synced (the new file's, then its folder's) and that
// OwnFile::append has synced, on the thread that synced it. Nothing in the program installs it.
struct SyncSeams {
  std::function<void(int fd)> synced;
};
void setSyncSeams(SyncSeams seams);

// A new temporary file ".<name>.tmp-XXXXXX" in the open folder `folder`, for a writer that will
// rename it over `name`: created exclusively and without following a link, mode 0600, and held
// under an exclusive flock until its descriptor is closed, which the writer does only after the
// rename. Its descriptor (the temporary's name in `temporary`), else -1 with errno set.
int openTemporary(int folder, const std::string& name, std::string& temporary);

// Removes from the open folder `folder` the temporaries of `name` that writers which died
// mid-write left there: regular files of the user's own under exactly the names openTemporary
// gives (or earlier versions gave), whose flock nobody holds. A live writer's temporary is held
// and stays; a writer that loses its temporary between creating and locking it makes another.
void clearStaleTemporaries(int folder, const std::string& name);
// Writes all of `contents` to `fd`, retrying short and interrupted writes; false on an error.
bool writeAll(int fd, const std::string& contents);

class FileLock;

// Why a lock wasn't taken. Both refuse what the lock guards; they differ in what the user hears.
struct LockRefusal {
  enum class Kind {
    held,      // another holder (this process or another) has it
    unusable,  // the lock file can't be used: a folder, a link, not the user's, can't be created
  };
  Kind kind = Kind::held;
  std::string file;    // the lock file
  std::string reason;  // for `unusable`, what is wrong with it ("it's a folder, not a file")
};

struct LockAttempt {
  std::unique_ptr<FileLock> lock;      // set when taken
  std::optional<LockRefusal> refusal;  // set exactly when not
  explicit operator bool() const { return lock != nullptr; }
};

// An exclusive advisory lock (flock) on `<path>.lock`, held across processes until destroyed.
// A lock that can't be opened is never taken: going ahead without it would let two processes
// into what it guards at once. The file is opened without following a link (a link planted in
// its place could make Orvane create or lock a file elsewhere), created 0600, and must be a
// regular file of the user's own.
class FileLock {
 public:
  ~FileLock();
  // The lock without waiting; refused while another holder has it.
  static LockAttempt tryTake(const std::string& path);
  // The lock, waiting while another holder has it; refused only when it can't be used.
  static LockAttempt take(const std::string& path);
  static std::string file(const std::string& path);  // <path>.lock
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileLock() = default;
  static LockAttempt attempt(const std::string& path, bool wait);

  int fd_ = -1;
};

// A mark a process holds for as long as it lives, so that what it wrote tells a later reader
// whether its writer may still add to it: a lock on one byte of a file of marks (an open file
// description lock, which the kernel lets go when the process ends, however it ends: kill -9
// included), the byte's offset being the mark. The file is used only as a regular file of the
// user's own, reached without following a link at its name and opened without waiting.
namespace LiveMark {
// This process's mark in `file`, taken at the first call (and again in a child forked since);
// absent when the file can't be used.
std::optional<std::uint64_t> own(const std::string& file);
// Whether a process still running holds `mark` in `file`. Not when the file isn't there or can't
// be used: nothing then tells that its writer lives.
bool held(const std::string& file, std::uint64_t mark);
}  // namespace LiveMark

// A folder of this process's own for files it hands to the programs it starts: made with mode 0700
// under a name no other process has, below $TMPDIR when that is absolute, else /tmp. The files
// written into it go when it does, and so does the folder.
class TemporaryFolder {
 public:
  // Absent, with errno set, when no folder could be made.
  static std::unique_ptr<TemporaryFolder> make(const std::string& prefix);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }
  // Writes the file `name` into the folder, whole (writeFileAtomically, not synced: nothing of it
  // outlives the process).
  WriteResult write(const std::string& name, const std::string& contents);

 private:
  explicit TemporaryFolder(std::string path);

  std::string path_;
  std::vector<std::string> names_;
};

bool makeDirectories(const std::string& path);

// Makes one folder with `mode`, never following a link at its name; true when it was made or
// something of that name is already there (the caller looks at what it is).
bool makeFolder(const std::string& path, unsigned mode);

// Removes one of Orvane's own files, one that lies directly in Orvane's own folder (appSupportDir():
// the history and its journal), by its path: a link there goes as itself, and nothing elsewhere
// goes at all. True when nothing is left at the name.
bool removeOwnFile(const std::string& path);

// Moves a file that no longer reads as it should (edited by hand, damaged, something else in its
// place) to "<path>.unreadable-<seconds>" beside it, never over an earlier one, so what it holds
// can still be recovered. False when it couldn't be moved.
bool setAside(const std::string& path);

}  // namespace orvane::platform
