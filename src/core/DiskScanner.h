#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/LinkTally.h"
#include "platform/Listing.h"
#include "platform/Types.h"
#include "platform/Volume.h"

namespace orvane {

// A node of a scanned tree. The parent link is weak: whoever holds the root owns the tree.
struct FSNode {
  FSNode(std::string name, bool isDir, ByteCount size, ByteCount freeable)
      : name(std::move(name)), isDir(isDir), size(size), freeable(freeable) {}

  std::string name;  // the root holds the scanned path as passed
  bool isDir = false;
  ByteCount size = 0;
  ByteCount freeable = 0;
  long itemCount = 0;
  std::vector<std::shared_ptr<FSNode>> children;  // at least 1 MiB, largest first
  long smallCount = 0;
  ByteCount smallBytes = 0;
  std::weak_ptr<FSNode> parent;
};

using NodePtr = std::shared_ptr<FSNode>;

struct DiskInfo {
  ByteCount total = 0;
  ByteCount free = 0;
  // As df counts it: total less the free blocks, those kept for root included. Absent where the
  // file system doesn't say, when used is total less free. Faces read it through `diskUsage`.
  std::optional<ByteCount> used;
  static DiskInfo current();
  // The figures of a volume as the platform reads them.
  static DiskInfo from(const platform::VolumeFigures& volume);
};

struct ScanLimits {
  // Hard-linked files a scan follows at once (about 100 bytes each) until all their links are met.
  // Past it a new hard-linked file counts at every link and frees nothing, so a tree of millions of
  // links to files outside it can't exhaust memory.
  std::size_t trackedLinks = 2'000'000;
  // Folder descriptors a scan keeps open at once: subfolders opened while their parent is listed
  // (up to half of them), and folders kept open so that the rest of their subfolders open relative
  // to them. Past it a folder's subfolders are opened by path instead, so a tree thousands of
  // folders deep or wide can't exhaust the process's descriptors.
  long openFolders = 512;
  // Threads that list folders at once; 0 lets the scanner choose for the machine.
  int workers = 0;
};

// Listing and sizing primitives (static), and one instance per parallel tree scan.
class DiskScanner {
 public:
  using Entry = orvane::Entry;

  static std::optional<std::vector<Entry>> list(const std::string& path);
  struct Usage {
    ByteCount size = 0;
    ByteCount freeable = 0;
    ByteCount folders = 0;  // of size, the folders' own blocks
    // Nothing but folders: no file below takes a block. Such a path isn't worth offering, though
    // its folders take a few KB of their own.
    bool empty() const { return size - folders < 1; }
  };
  // Allocated and freeable bytes as du counts them: folders' own blocks included, a hard-linked
  // file once, and freeable only when all its links lie below the path.
  static Usage usage(const std::string& path);
  static ByteCount size(const std::string& path);  // usage's allocated bytes

  // A path's usage together with its hard-linked files whose other links lie outside it, so that
  // the paths one item removes together can be summed with `combined`: a file linked only between
  // them is freed with them, and counted once.
  struct Measured {
    Usage usage;
    LinkTally open;

    // Adds one listed entry as du counts it: a folder by its own blocks (its content is added
    // entry by entry), a file with one link by its blocks, and a hard-linked file once however
    // many of its links are added, freeable only when all of them are.
    void add(const Entry& entry);
  };
  static Measured measured(const std::string& path);
  // What tests put after each measure of a path (measured, and so usage and size), with the path:
  // they change the disk there as another program could. Nothing in the program installs it.
  struct MeasureSeams {
    std::function<void(const std::string& path)> afterMeasuring;
  };
  static void setMeasureSeams(MeasureSeams seams);
  // What is left at an absolute `path`, measured the same way but reached from the root without
  // following a link on the way (one at the path counts as itself): nothing when nothing is there,
  // absent when that can't be told (a link on the way, a folder that can't be opened).
  static std::optional<Measured> left(const std::string& path);
  static Usage combined(std::vector<Measured> parts);

  static const std::set<std::string>& rootSkips();

  struct Progress {
    long items = 0;
    ByteCount bytes = 0;
    std::string current;
  };

  explicit DiskScanner(std::set<std::string> skip = {}, ScanLimits limits = {});
  ~DiskScanner();
  DiskScanner(const DiskScanner&) = delete;
  DiskScanner& operator=(const DiskScanner&) = delete;

  // Scans the folder into a tree, blocking until it is complete (or cancelled).
  NodePtr scan(const std::string& path);
  Progress progress() const;  // callable from any thread while a scan runs
  // Stops the scan early: folders not yet listed count as empty. Callable from any thread.
  void cancel();
  bool cancelled() const;

  // Where a test steps in: run on the worker just before each folder is listed, with its path.
  struct Seams {
    std::function<void(const std::string& path)> beforeListing;
  };
  void setSeams(Seams seams);  // before scan()

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvane
