/*
 * Picks the process's disk. A disk handed over with use wins on every call; otherwise the choice
 * made from Demo::on() is fixed at the first call that finds none handed.
 */
#include "core/Disk.h"

#include "core/Demo.h"
#include "platform/Installed.h"

namespace orvane {

namespace {

Installed<std::shared_ptr<const Disk>>& handed() {
  static Installed<std::shared_ptr<const Disk>> disk;
  return disk;
}

}  // namespace

std::shared_ptr<const Disk> Disk::current() {
  if (auto disk = handed().get()) return disk;
  static const std::shared_ptr<const Disk> chosen = Demo::on() ? demonstration() : real();
  return chosen;
}

DiskInfo Disk::volume() const {
  const auto figures = volumeFigures();
  // Without volume figures the answer is a default-built DiskInfo.
  return figures ? DiskInfo::from(*figures) : DiskInfo{};
}

void Disk::use(std::shared_ptr<const Disk> disk) { handed().set(std::move(disk)); }

}  // namespace orvane
