#include "core/Disk.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/Demo.h"
#include "platform/Volume.h"

namespace orvane {

namespace {

// Shows the samples and changes nothing on disk: every change is refused before it starts, and
// what Orvane would keep of its own stays in memory for the run, or isn't kept at all.
class DemonstrationDisk final : public Disk {
 public:
  Road::Outcome change(const std::function<Road::Outcome()>&) const override {
    return Road::Outcome::leftBehind(Road::Outcome::Why::demonstration, Demo::refusal());
  }
  ByteCount removeOrphanRecords(const std::string&) const override { return 0; }
  // Nothing is changed, so an interrupting signal has nothing to wait for.
  void holdEndings() const override {}

  // The samples' history is not the user's, and the user's is not the demonstration's to write.
  History::Unwritten writeHistory(const std::function<History::Unwritten()>&) const override { return std::nullopt; }
  std::optional<nlohmann::json> stored(const std::string& key) const override {
    std::lock_guard guard(lock_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void store(const std::string& key, const nlohmann::json& value) const override {
    std::lock_guard guard(lock_);
    values_[key] = value;
  }
  // No snapshot is read or written: the sample tree has its own changes.
  Changes changesSince(const std::function<Changes()>&) const override { return Demo::sampleChanges(); }

  // The sample tree lies in a made-up home the guard would refuse; the move itself is refused
  // (or, for the samples, only leaves the sample tree).
  std::optional<Failure> trashRefusal(const std::string&) const override { return std::nullopt; }
  // The sample home stands in for whatever was asked.
  std::optional<SampleScan> sampleScan() const override {
    return SampleScan{.tree = Demo::sampleTree(), .changes = Demo::sampleChanges(), .elapsed = 3.8};
  }
  // A figure that grows with the list, as a real scan's would.
  double scanTime(std::size_t groups, double) const override { return static_cast<double>(groups) * 0.7 + 0.6; }
  // The sample disk under this system's name for its volume, its free space all available.
  std::optional<platform::VolumeFigures> volumeFigures() const override {
    const DiskInfo sample = Demo::sampleDisk();
    return platform::VolumeFigures{platform::homeVolumeName(), sample.total, sample.free, sample.free, sample.used};
  }
  bool showsSamples() const override { return true; }

 private:
  // Saves come from the main thread; the lock only keeps a stray caller from corrupting the map.
  mutable std::mutex lock_;
  mutable std::map<std::string, nlohmann::json> values_;
};

}  // namespace

std::shared_ptr<const Disk> Disk::demonstration() {
  static const auto disk = std::make_shared<const DemonstrationDisk>();
  return disk;
}

}  // namespace orvane
