#pragma once

#include <string>

namespace orvane::platform {

// The names of the macOS facilities that texts mention, as this system calls them.
struct FacilityNames {
  std::string finder;          // "the file manager"
  // "Macintosh HD", the start-up volume, where the disk bar names the volume its figures are of:
  // the volume that holds the home (platform/Volume.h), by its label, else "Root" where the home
  // lies on "/" and its mount point ("/home") elsewhere.
  std::string homeVolume;
  // "Macintosh HD" where it names what a scan of the whole disk, which starts at "/", scans: the
  // root volume's label, else "Root".
  std::string rootVolume;
  std::string os;              // "Linux"
  std::string cloneFileSystem; // "a file system with clones (Btrfs or XFS)"
  std::string cloneKind;       // what its clones are called, as in "reflink clones"
  std::string fullDiskAccess;  // "access to your Trash folder", the folder the access probe lists
  // "Full Disk Access in System Settings › Privacy & Security": the access a text asks the user to
  // give and where. Linux grants no such access per program: what to check is the folder itself.
  std::string accessGrant;
  // "Allow access in System Settings › Privacy & Security › Files and Folders.", a whole sentence.
  std::string folderAccessAdvice;
  std::string computer;        // what a text calls the machine ("Your Mac"): "computer"
  // What Smart Clean clears, as a summary names it: "caches, logs, Xcode and package-manager
  // leftovers" on a Mac. Xcode exists only there.
  std::string cleanupKinds;    // "caches, logs and package-manager leftovers"
  // Whether Xcode can be installed here (only on a Mac): where it can't, its junk category, its
  // DerivedData rule and the dashboard's mention of DerivedData are left out, as the summary leaves
  // it out of cleanupKinds.
  bool xcode = false;
};

const FacilityNames& facilityNames();

}  // namespace orvane::platform
