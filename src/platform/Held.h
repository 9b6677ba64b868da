#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How Orvane reaches what it acts on. A path is only a description of where something was: any
// folder on the way may be renamed and replaced (by a link to the home, say) between the moment
// the path was listed or checked and the moment Orvane acts. So whatever is removed, moved to or
// out of the Trash, or handed to a confined tool is reached here, and then acted on through the
// folder held open, never by its path again:
//
// - The walk starts at "/" and takes one component at a time, following no link at any step:
//   openat2 with RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH where the kernel
//   has it, else openat with O_NOFOLLOW | O_DIRECTORY. A link, or something that is no folder, on
//   the way ends the walk with a sentence naming it (Unreached), and nothing is touched.
// - The trusted roots: "/", a disk's mount point (its path in the mount table holds no link, and
//   the walk crosses onto the disk like onto any folder), and the user's own roots
//   (platform/Roots.h): the home folder, the XDG base folders and the project roots, each
//   resolved once. A path named under one of them is mapped onto the folder it resolved to, so a
//   ~/.cache that the user made a link to another disk still works, while a link put anywhere
//   below it stops the walk. A root whose link someone else could have made is not followed: a
//   walk to it stops there and says why (Unreached::Kind::untrusted). Everything else on the way
//   is walked, never resolved.
// - What is held is compared with what was listed or checked by its Identity: device and inode,
//   which the next file may take once the first is gone (ext4 hands out a freed inode number
//   again), and what the next file can't take: the birth time, or where the file system keeps
//   none (ext4 made with 128-byte inodes, ext3) the inode's generation, which it draws anew for
//   each file it makes. Where neither is given, the change time stands in.
// - An open folder's inode can't be reused while it is held, so comparing a held folder with what
//   a name holds now needs no birth time; a listing made earlier does.
//
// Using it. While listing, keep what each item is: `HeldItem::reach(path).now`. To act, reach it
// again, leave it unless `holds(listed)` (its name may hold another item by now, or a link may
// stand on the way: `parent.failure().sentence()` says which), and act through `parent.fd()` and
// `name`: platform::removeTree(item), platform::trashHeld(item), platform::moveListed, or the
// *at system calls on the held folder. A folder a tool may write in is held with
// HeldFolder::reach (Landlock::Anchor does). To look at a path without acting on it, where code
// would `::stat` it, `HeldItem::reach(path).now` says what is there, following no link on the way;
// two paths name the same item when their identities are equal.
//
// Tests make the walk take its fallback, as on a kernel before 5.6, through WalkSeams, and run the
// same link cases both ways.
namespace orvane::platform {

// Who a file is, as no later file can pass for it: its device and inode, and its birth time
// (statx STATX_BTIME). Where the file system gives no birth time, the inode's generation
// (FS_IOC_GETVERSION, read for files and folders only), which neither a chmod nor a rename moves;
// where it gives neither, or the generation can't be read (a file the user may not open), the
// change time, which moves when the file is renamed, linked or its mode or owner changes, so an
// identity of that kind also takes such a file for another: the check refuses rather than guesses.
struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool born = false;  // the time is the birth time; else the change time
  std::optional<std::uint32_t> generation;  // read only where there is no birth time
  // The file's type (the S_IFMT bits of its mode), which no chmod changes; 0 where it wasn't kept
  // (an identity an earlier build stored).
  std::uint32_t type = 0;

  // The same device and inode and, where both are known, the same type; then the birth times,
  // else the generations where both were read, else the change times. A FIFO or a link made on a
  // folder's freed inode gets no generation, and a volume without birth times keeps change times
  // to the second, so only its type tells it from the folder.
  bool operator==(const Identity& other) const;
};

// The identity of an open file or folder (an O_PATH descriptor will do).
std::optional<Identity> identityOf(int fd);
// The identity of the entry `name` of the open folder `folder`, a link taken as itself; absent
// when nothing is there (or it can't be looked at).
std::optional<Identity> identityAt(int folder, const std::string& name);

// Why a walk stopped before what it was to reach.
struct Unreached {
  enum class Kind {
    none,
    link,       // a symbolic link took the place of a folder on the way
    notFolder,  // a file (or a FIFO, a device …) took the place of a folder on the way
    missing,    // a folder on the way isn't there
    notPlain,   // the path isn't absolute, or has "." or ".." or nothing after the root
    failed,     // the system refused a step (permissions, a stale mount); `error` says why
    untrusted,  // the path lies under a root of the user's whose link isn't followed; `why` says why
  };
  Kind kind = Kind::none;
  std::string where;  // the full path of the folder the walk couldn't enter
  int error = 0;      // ELOOP, ENOTDIR, ENOENT, EINVAL, else the system's errno
  std::string why;    // untrusted: the root's sentence (TrustedRoot::sentence)

  // For people: "a link took the place of /mnt/usb/.Trash-1000/files".
  std::string sentence() const;
};

// The real folder of the home ($HOME, else the password database's) as the user's roots resolve
// it (platform/Roots.h); the home as named when it can't be resolved.
std::string trustedHome();
// `path` as a walk takes it: a path under one of the user's roots that is followed is put under
// the folder it resolved to (the innermost root decides); any other path stays as it is.
std::string reachedForm(const std::string& path);

// What tests put in place of the kernel's answer: a kernel without openat2, whose walk takes the
// fallback step. Nothing in the program installs it.
struct WalkSeams {
  bool withoutOpenat2 = false;
};
void setWalkSeams(WalkSeams seams);

// For the platform's own walks, which hold a root descriptor and reach below it by a relative path
// (TreeWalk): opens the folder `relative` names below `root` (empty: `root` itself) with `flags`
// and O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, following no link on the way nor at its end and never
// leaving `root`, in one openat2 where the kernel has it, else one name at a time as the walk
// steps. -1 with errno where it can't: a link on the way gives ELOOP (ENOTDIR on the fallback), a
// "." or ".." name EINVAL.
int openBeneath(int root, const std::string& relative, int flags);

// A folder held open (O_PATH: no permission to read it is needed, only to pass through), reached
// from "/" as the header says. Move-only; closes its descriptor.
class HeldFolder {
 public:
  // Walks to the folder `path` names.
  static HeldFolder reach(const std::string& path);
  // The same walk, making each folder on the way that isn't there (mkdirat, which never follows
  // a link at the name it makes) with `mode` less the umask.
  static HeldFolder reachMaking(const std::string& path, unsigned mode = 0777);

  HeldFolder() = default;
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The path it was reached by, in reachedForm; for messages and records, never to act by.
  const std::string& path() const { return path_; }
  // Why it isn't held; kind `none` while it is.
  const Unreached& failure() const { return failure_; }

  // The folder `name` of this one, one step further the same way.
  HeldFolder folder(const std::string& name) const;
  // Another descriptor of the same folder, opened to list its entries (the caller closes it);
  // -1 with errno set when it can't be read.
  int openToList() const;
  std::optional<Identity> identity() const { return fd_ >= 0 ? identityOf(fd_) : std::nullopt; }
  // Another descriptor of the same folder, held the same way (items deleted side by side each
  // hold their parent); not held when the system refuses one.
  HeldFolder duplicate() const;
  // Hands the descriptor over to the caller, who closes it; the folder is no longer held.
  int release();
  // Removes the entry `name` of this folder when it is no folder (a file, or a link as itself):
  // 0 once there is no such entry, else the errno that kept it.
  int removeFile(const std::string& name) const;

 private:
  HeldFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  static HeldFolder unreached(Unreached failure);
  static HeldFolder walk(const std::string& path, std::optional<unsigned> making);
  // One step from the open folder `at` (whose path is `atPath`) into its entry `name`.
  static HeldFolder step(int at, const std::string& atPath, const std::string& name);
  friend struct HeldItem;

  int fd_ = -1;
  std::string path_;
  Unreached failure_;
};

// An item to act on: the folder holding it, held, and its name there, with what that name held
// when it was held. Act through `parent.fd()` and `name` (unlinkat, renameat2, openat with
// O_NOFOLLOW), never through the path.
struct HeldItem {
  HeldFolder parent;
  std::string name;
  std::optional<Identity> now;  // what the name held when it was reached; absent: nothing

  // Walks to the folder holding `path` and looks at its last component, following no link there
  // either. Not held for "/" itself, a relative path, or one with "." or "..".
  static HeldItem reach(const std::string& path);
  // The entry `name` of a folder already held.
  static HeldItem in(HeldFolder parent, std::string name);

  bool held() const { return parent.held(); }
  std::string path() const;
  // Whether the name still holds what it held when reached or listed as `listed`.
  bool holds(const Identity& listed) const;
};

// A path as it was listed: what it held then, for whoever acts on it later through a tool that
// takes paths (git's -C folder, the worktree it removes) to compare with what it holds by then.
struct ListedPath {
  std::string path;
  std::optional<Identity> identity;  // absent: nothing was there

  // What `path` holds now, reached as HeldItem::reach reaches it.
  static ListedPath now(const std::string& path);
  bool operator==(const ListedPath&) const = default;
};

}  // namespace orvane::platform
