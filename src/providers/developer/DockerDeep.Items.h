#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Model.h"

// The items of the Docker screen, shared by the provider's source files only.
namespace orvane::DockerDeep {

struct Image {
  std::string id;                 // without "sha256:"
  std::vector<std::string> refs;  // "repository" or "repository:tag", in the order met
  ByteCount size = 0;
  std::string created;  // Docker's relative creation time
};

// Image IDs by the size of their data that no other image shares, in the order recorded.
using UniqueSizes = std::vector<std::pair<std::string, ByteCount>>;

OrvItem imageItem(const Image& image, const std::set<std::string>& inUse, const UniqueSizes& unique,
                  const std::string& docker);
OrvItem volumeItem(const nlohmann::json& record, const std::string& docker);  // record has a "Name" text
OrvItem buildCacheItem(ByteCount reclaimable, const std::string& docker);
OrvItem colimaTrimItem(const std::string& colima);

}  // namespace orvane::DockerDeep
