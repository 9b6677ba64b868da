#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/DiskScanner.h"
#include "core/Outcome.h"
#include "core/History.h"
#include "core/Snapshots.h"
#include "platform/Failure.h"

namespace orvane {

// Where the road, the models and the providers meet the disk wherever a demonstration run must
// differ from a real one: what changes the user's files, what Orvane writes of its own, and what
// a demonstration shows from its samples instead of reading. The real disk does the work through
// the platform layer; the demonstration's refuses every change (Why::demonstration, in
// Demo::refusal()'s words), writes nothing of Orvane's and answers from the samples. Nobody below
// the faces asks whether this is a demonstration: they ask the disk they are given.
class Disk {
 public:
  virtual ~Disk() = default;

  // --- the user's files ---

  // Runs a work that deletes, moves or puts back what the user has: the one gate of the road, which
  // its own deletes and moves pass too, wherever they are called from.
  virtual Road::Outcome change(const std::function<Road::Outcome()>& work) const = 0;
  // Drops the Trash records left without their item in the Trash folder `trash`; what they took.
  virtual ByteCount removeOrphanRecords(const std::string& trash) const = 0;
  // A run of changes begins: a SIGINT or SIGTERM then waits for the item in hand to finish.
  virtual void holdEndings() const = 0;

  // --- what Orvane keeps of its own ---

  // Writes the history (a record, a compaction, a clear); absent when it was written or had
  // nothing to tell.
  virtual History::Unwritten writeHistory(const std::function<History::Unwritten()>& write) const = 0;
  // A value Orvane keeps in its settings between runs (the scan cache).
  virtual std::optional<nlohmann::json> stored(const std::string& key) const = 0;
  virtual void store(const std::string& key, const nlohmann::json& value) const = 0;
  // What changed since a scan's previous snapshot, `compareAndSave` reading and writing the
  // snapshots.
  using Changes = std::optional<Snapshots::Comparison>;
  virtual Changes changesSince(const std::function<Changes()>& compareAndSave) const = 0;

  // --- what a demonstration shows instead of the disk ---

  // Why a path may not go to the Trash (OrvSafety::forTrash); absent when it may.
  virtual std::optional<Failure> trashRefusal(const std::string& path) const = 0;
  // A folder tree that stands in for any scan of Darur Adur, with its changes and the time its
  // scan shows; absent where a folder is scanned for real.
  struct SampleScan {
    NodePtr tree;
    Changes changes;
    double elapsed = 0;
  };
  virtual std::optional<SampleScan> sampleScan() const = 0;
  // The seconds a cleanup list's scan shows, of one that took `elapsed` and found `groups`.
  virtual double scanTime(std::size_t groups, double elapsed) const = 0;
  // The figures of the volume that holds the home (platform::homeVolume), its name included; absent where the system doesn't say.
  virtual std::optional<platform::VolumeFigures> volumeFigures() const = 0;
  // The same as used, free and total.
  DiskInfo volume() const;
  // The lists shown are the demonstration's samples (the Trash's, which the providers keep).
  virtual bool showsSamples() const = 0;

  static std::shared_ptr<const Disk> real();
  static std::shared_ptr<const Disk> demonstration();

  // The disk of this process: the one a test handed over with `use`, else the demonstration's when
  // ORVANE_DEMO is set and the real one otherwise, chosen at the first question. The desktop face
  // carries its own copy of the layers, and a test program's child in demonstration mode starts
  // no face at all: each copy chooses from the environment, so none can miss the choice and
  // change the disk in a demonstration.
  static std::shared_ptr<const Disk> current();
  // Hands the process another disk (tests: the demonstration's in a real run); empty goes back to
  // the chosen one.
  static void use(std::shared_ptr<const Disk> disk);
};

}  // namespace orvane
