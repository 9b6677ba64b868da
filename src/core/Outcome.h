#pragma once

#include <optional>
#include <string>

#include "core/History.h"
#include "core/Removals.h"
#include "platform/Failure.h"
#include "platform/Types.h"

namespace orvane::Road {

// What one item's work did: the one outcome of a removal, a move to the Trash, a put back or a
// tool's work, from the work itself up to the message a face words.
struct Outcome {
  enum class State {
    whole,  // it went (or moved) whole
    gone,  // nothing of it was there any more: another cleaner or a process came first
    left,  // it stayed, in full or in part (`partial`), for `failure`
  };
  // Why it stayed, as a value: the faces group and choose their messages by it, never by the
  // words of `failure`, which may be reworded.
  enum class Why {
    none,           // it didn't stay
    refused,        // a guard, or the walk to it (a link in place of a folder on the way), refused it
    demonstration,  // demonstration mode touches nothing
    deleteStopped,  // the delete stopped; `error` holds its errno
    noOrigin,       // a put back: no original location recorded
    noFolder,       // a put back: its original folder couldn't be made
    otherVolume,    // a put back: its original folder is on another volume
    notMoved,       // a move to or out of the Trash failed
    changed,        // what is there now is not what was listed
    unmounted,      // the disk it was listed on isn't mounted where its path leads any more
    toolFailed,     // the tool or closure doing the work said it failed
    cancelled,      // the administrator's password wasn't given
    unavailable,    // no administrator rights can be asked for here
    threw,          // the work threw
  };
  State state = State::whole;
  ByteCount bytes = 0;      // what left the disk, or what moved to the Trash or back out of it
  bool measured = true;     // done: false when the work can't tell what it freed (a tool's)
  bool moved = false;       // `bytes` moved to the Trash rather than left the disk
  bool partial = false;     // left after part of it went; `bytes` is that part
  Why why = Why::none;      // left: why, as a value
  std::string failure;      // left: why, in words for the user; never the road's "name: " before it
  bool namesItem = true;    // left: `failure` names the item itself ("Couldn't delete cache: …")
  int error = 0;            // left by a delete: the errno where it stopped
  // left by a delete: its reason alone, a path below the home written as ~/… ("~/a/b: Permission
  // denied"), for a list that names the item already.
  std::string cause;
  // left by a delete that stopped: the failure as the item's action states it, the item's name and
  // the reason without where ("Couldn't delete node_modules: Operation not permitted"); `failure`
  // adds where inside the item it stopped, and whether part of it went.
  std::string stated;
  Removals::Change change;  // what it changed on disk, for the open screens
  std::vector<TrashPlace> trashed;  // a move: where what moved lies in the Trash, as its record keeps it

  // Permissions are what the administrator can overcome; a mount or a moved folder is not.
  bool needsAdministrator() const;
  // Why it was left, for a list that names the item already: the delete's own reason where a
  // delete stopped, else the failure (a refusal, a work that threw).
  const std::string& reason() const { return cause.empty() ? failure : cause; }
  // Why it was left, as its action states it: `stated` where a delete stopped, else the failure.
  const std::string& statedFailure() const { return stated.empty() ? failure : stated; }
  // Why it stayed, in words; absent unless it was left.
  std::optional<Failure> failed() const {
    return state == State::left ? std::optional(Failure{failure}) : std::nullopt;
  }
  // Whatever went of it: whole, or the part of a partial.
  bool went() const { return state == State::whole || (state == State::left && partial); }
  // It stayed because its name held something else than was listed: a refusal, not a failure,
  // which the messages tell apart from what failed.
  bool leftAlone() const { return state == State::left && why == Why::changed; }

  static Outcome finished(ByteCount bytes, Removals::Change change = {});
  // Gone through a tool that can't tell what it freed: the list's figure stands for it.
  static Outcome unmeasured(Removals::Change change = {});
  static Outcome alreadyGone();
  static Outcome leftBehind(Why why, std::string failure, bool partial = false, ByteCount partBytes = 0,
                            Removals::Change change = {});
};

}  // namespace orvane::Road
