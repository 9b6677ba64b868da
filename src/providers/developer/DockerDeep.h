#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Model.h"

// The Docker screen: images (with the part no other image shares), volumes, the build cache and
// the virtual-machine disks of Docker Desktop, OrbStack and Colima. Docker and Colima remove
// everything themselves; the provider only asks them what exists.
namespace orvane::DockerDeep {

ProviderResult load();

struct VMDisk {
  std::string engine;  // "Docker Desktop", "OrbStack" or "Colima"
  std::string path;
};

// The virtual-machine disk files (or folders) that exist, Docker Desktop first, then OrbStack,
// then Colima's instance disks and data disks.
std::vector<VMDisk> vmDisks();

// The JSON objects of a text holding one JSON value per line; other lines are skipped.
std::vector<nlohmann::json> jsonLines(const std::string& text);

// A JSON number, or a text holding a base-10 integer, as an integer; anything else 0.
long long toInt(const nlohmann::json* value);

}  // namespace orvane::DockerDeep
