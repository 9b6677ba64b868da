/*
 * The disk of a real run: each hook hands straight on, with no check of its own. change,
 * writeHistory and changesSince run the closure they are given. Settings back stored and store,
 * OrvSafety::forTrash gives trash refusals, and the home volume gives the figures. No samples are
 * ever shown.
 */
#include "core/Disk.h"

#include <nlohmann/json.hpp>

#include "core/Safety.h"
#include "platform/ChildGroups.h"
#include "platform/Settings.h"
#include "platform/Trash.h"
#include "platform/Volume.h"

namespace orvane {

namespace {

// Does each thing it is asked, through the platform layer.
class RealDisk final : public Disk {
 public:
  Road::Outcome change(const std::function<Road::Outcome()>& work) const override { return work(); }
  ByteCount removeOrphanRecords(const std::string& trash) const override {
    return platform::removeOrphanRecords(trash);
  }
  // Each run of changes asks platform::ChildGroups to watch, so an interrupting signal waits for
  // the item in hand.
  void holdEndings() const override { platform::ChildGroups::watch(); }

  History::Unwritten writeHistory(const std::function<History::Unwritten()>& write) const override { return write(); }
  std::optional<nlohmann::json> stored(const std::string& key) const override {
    return platform::Settings::shared().value(key);
  }
  void store(const std::string& key, const nlohmann::json& value) const override {
    platform::Settings::shared().set(key, value);
  }
  Changes changesSince(const std::function<Changes()>& compareAndSave) const override { return compareAndSave(); }

  std::optional<Failure> trashRefusal(const std::string& path) const override {
    return OrvSafety::forTrash(path).refusal;
  }
  std::optional<SampleScan> sampleScan() const override { return std::nullopt; }
  // The time shown is the measured one; the group count plays no part.
  double scanTime(std::size_t, double elapsed) const override { return elapsed; }
  std::optional<platform::VolumeFigures> volumeFigures() const override { return platform::homeVolume(); }
  bool showsSamples() const override { return false; }
};

}  // namespace

std::shared_ptr<const Disk> Disk::real() {
  static const auto disk = std::make_shared<const RealDisk>();
  return disk;
}

}  // namespace orvane
