#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Types.h"
#include "platform/Delete.h"
#include "platform/Listing.h"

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
  static DiskInfo current();
};

// Listing and sizing primitives (static), and one instance per parallel tree scan.
class DiskScanner {
 public:
  using Entry = orvane::Entry;

  static std::optional<std::vector<Entry>> list(const std::string& path);
  struct Usage {
    ByteCount size = 0;
    ByteCount freeable = 0;
  };
  static Usage usage(const std::string& path);
  static ByteCount size(const std::string& path);
  // Guarded recursive delete: at least two components below the home folder, no "." or ".."
  // component; never follows a symbolic link at any depth.
  static bool remove(const std::string& path);
  // The same delete, telling what it did (bytes freed, where it stopped); absent when refused.
  static std::optional<platform::Removal> removeReporting(const std::string& path);

  static const std::set<std::string>& rootSkips();

  struct Progress {
    long items = 0;
    ByteCount bytes = 0;
    std::string current;
  };

  explicit DiskScanner(std::set<std::string> skip = {});
  ~DiskScanner();
  DiskScanner(const DiskScanner&) = delete;
  DiskScanner& operator=(const DiskScanner&) = delete;

  // Scans the folder into a tree, blocking until it is complete (or cancelled).
  NodePtr scan(const std::string& path);
  Progress progress() const;  // callable from any thread while a scan runs
  // Stops the scan early: folders not yet listed count as empty. Callable from any thread.
  void cancel();
  bool cancelled() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvane
