#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "cli/CLI.h"
#include "core/Disk.h"
#include "core/DiskUsage.h"
#include "platform/Format.h"
#include "platform/Names.h"

namespace orvane::CLI {

namespace {

std::string percentText(double percent) { return fmt::format("{:.0f}% used", percent); }

}  // namespace

StatusFigures statusFigures(const std::optional<platform::VolumeFigures>& volume, DiskInfo fallback) {
  StatusFigures figures;
  figures.name = volume && !volume->name.empty() ? volume->name : "/";
  const DiskUsage usage = diskUsage(volume ? DiskInfo::from(*volume) : fallback);
  figures.total = volume ? volume->total : fallback.total;
  figures.free = volume ? volume->free : fallback.free;
  figures.available = volume ? volume->available : 0;
  figures.purgeable = std::max<ByteCount>(figures.free - figures.available, 0);
  figures.used = usage.used;
  figures.percent = usage.share * 100;
  return figures;
}

std::string usageBar(double percent) {
  double cells = std::clamp(platform::roundHalfAway(percent / 100 * 30), 0.0, 30.0);
  long filled = std::isnan(cells) ? 0 : static_cast<long>(cells);
  std::string bar;
  for (long cell = 0; cell < 30; ++cell) bar += cell < filled ? "█" : "░";
  return bar;
}

int status(const Args& args) {
  // The volume is the file system's answer in a demonstration too: the samples stand in for what
  // the windows show, never for the figures a script reads of the disk. Only where the system
  // doesn't answer does the process's disk say (the sample disk's figures in a demonstration).
  StatusFigures figures = statusFigures(Disk::real()->volumeFigures(), Disk::current()->volume());
  if (args.has("json")) {
    emit({{"volume", figures.name},
          {"total", figures.total},
          {"used", figures.used},
          {"free", figures.free},
          {"available", figures.available},
          {"purgeable", figures.purgeable},
          {"usedPercent", decimal(figures.percent, 1)}});
    return 0;
  }
  printLine(escapeControl(figures.name) + "  [" + usageBar(figures.percent) + "] " +
            percentText(figures.percent));
  table({{"Total", byteFormatter(figures.total), ""},
         {"Used", byteFormatter(figures.used), ""},
         {"Free", byteFormatter(figures.free), "including purgeable space"},
         {"Purgeable", byteFormatter(figures.purgeable),
          "space " + platform::facilityNames().os + " frees on demand (snapshots, caches)"}},
        {Align::left, Align::right, Align::left});
  return 0;
}

}  // namespace orvane::CLI
