#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/Held.h"

// Landlock, the kernel's access control that a process lays on itself and its future children,
// without privileges. Orvane confines the tools it starts to remove or rewrite files: a check
// made before a tool starts loses to whoever changes the files between the check and the tool's
// writes, whereas the kernel refuses every write the rules don't allow, at the moment it happens.
namespace orvane::platform::Landlock {

// The highest Landlock ABI version this kernel offers; 0 where it offers none (a kernel before
// 5.13, Landlock left out of the security modules at boot, the system calls blocked).
int abi();

// What tests put in place of the kernel's answer: an older kernel's highest ABI (0: as if there
// were none), which abi() gives where the kernel offers more. Nothing in the program installs it.
struct Seams {
  std::optional<int> highestAbi;
};
void setSeams(Seams seams);

// A folder held open since it was checked (O_PATH), reached from the root without following a
// link anywhere on the way (platform/Held.h). A rule binds to the folder itself, so whatever takes
// its name later (a link, another folder moved there) is not what the rule allows.
class Anchor {
 public:
  // Null when `folder` is no folder, or a link, or a link or no folder stands on the way to it.
  static std::shared_ptr<const Anchor> open(const std::string& folder);
  // The folder already held; null when it isn't.
  static std::shared_ptr<const Anchor> of(HeldFolder folder);
  ~Anchor();
  Anchor(const Anchor&) = delete;
  Anchor& operator=(const Anchor&) = delete;

  // Whether `path`, reached the same way, still names this folder: the same identity (device,
  // inode and birth time, platform::Identity).
  bool namedBy(const std::string& path) const;
  // Removes the folder at `path` when it is this one and empty, through the folder holding it;
  // whether it is gone.
  bool removeIfEmptyAt(const std::string& path) const;
  // Removes the entry `name` of this folder when it is no folder (a file, or a link, which is not
  // followed): 0 once this folder has no entry by that name any more, else the errno that kept it.
  int removeEntry(const std::string& name) const;
  int fd() const { return fd_; }

 private:
  explicit Anchor(int fd) : fd_(fd) {}
  int fd_;
};

// What a confined child may do: read beneath the folders it may write in, the files listed here
// and what every program needs to start (the loader, libraries, locale and time-zone data, the
// user names, /dev/null and the random devices); nothing else is allowed but what is listed here.
// The rest of the home, /tmp, /run, /media, /mnt and /proc stay unread: a program planted where
// the tool runs reads nothing the tool's item doesn't hold.
struct Rules {
  // Folders beneath which it may read, create, write, rename and remove (not the folder's own
  // entry, which belongs to the folder above it).
  std::vector<std::shared_ptr<const Anchor>> writable;
  // Files it may write but not remove (/dev/null), links followed.
  std::vector<std::string> writableFiles;
  // Programs it may execute, links followed: a file, with the ELF interpreter it names, or a
  // folder of them. One that doesn't exist is left out.
  std::vector<std::string> programs;
  // Files of the system's it may read (a tool's settings in /etc), links followed: places only
  // the administrator changes. One that doesn't exist is left out.
  std::vector<std::string> systemFiles;
  // Other files it may read (a tool's settings beside the item it removes), each the file that is
  // there when the rules are made, reached from the root as Held.h says: a link there or on the
  // way, or anything but a regular file, is left out, so nothing is read through it.
  std::vector<std::string> readableFiles;
  // Folders whose entries it may list, and those of the folders beneath (names only; no file in
  // them is read), each the folder there when the rules are made, reached the same way: a link
  // there or on the way is left out.
  std::vector<std::string> listable;
};

// A Landlock ruleset made of Rules at the ABI this kernel offers: every right that ABI knows is
// handled (denied unless a rule allows it), and each rule is masked to those rights. Where the
// kernel has no network or scope rights, they are left as they are.
class Ruleset {
 public:
  struct Made;
  static Made make(const Rules& rules);
  ~Ruleset();
  Ruleset(const Ruleset&) = delete;
  Ruleset& operator=(const Ruleset&) = delete;

  // Confines the calling thread, and every child it starts from then on: a session keyring of its
  // own, empty, in place of the user's; no new privileges (so no set-user-ID program lifts the
  // rules); then the ruleset, then the call filter where the kernel has one. Other threads stay as
  // they are. 0, else an error number.
  int enforceOnThisThread() const;
  int abi() const { return abi_; }
  // Whether the child opens no socket, makes no System V IPC call and asks no keyring
  // (CallFilter). Where the kernel can't filter system calls it may, except what the ABI scopes
  // (TCP from ABI 4, abstract unix sockets from ABI 6), and the only keyring it holds is its own
  // empty session keyring.
  bool filtersCalls() const { return filtersCalls_; }

 private:
  Ruleset(int fd, int abi, bool filtersCalls) : fd_(fd), abi_(abi), filtersCalls_(filtersCalls) {}
  int fd_;
  int abi_;
  bool filtersCalls_;
};

struct Ruleset::Made {
  std::shared_ptr<const Ruleset> ruleset;  // null when it couldn't be made
  std::optional<Failure> failure;          // why not, for the user; absent when it was made
};

// The ELF interpreter that the program at `path` names (PT_INTERP); empty for a program without
// one (static) and for a file that is no ELF program.
std::string interpreterOf(const std::string& path);

}  // namespace orvane::platform::Landlock
