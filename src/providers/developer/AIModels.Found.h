#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Model.h"

// What the AI models provider finds before measuring; shared by its two source files only.
namespace orvane::AIModels {

struct Found {
  std::string id;
  std::string name;
  std::string badge;
  std::optional<std::string> path;  // absent for Ollama models, whose data lies in shared blobs
  ByteCount size = 0;               // used only without a path
  ByteCount freeable = 0;           // used only without a path
  std::optional<std::vector<std::string>> files;  // absent: the three largest files under path
  OrvAction action;
  std::string restore;
};

std::vector<Found> huggingFace(const std::string& hub, const std::string& datasets,
                               const std::string& xet);
std::vector<Found> ollama(const std::string& models);
std::vector<Found> twoLevel(const std::string& root, const std::string& badge,
                            const std::string& restore);
std::vector<Found> files(const std::string& folder, const std::set<std::string>& exts,
                         const std::string& badge, const std::string& restore);
std::vector<Found> torchHub(const std::string& hub);

// The measured item, absent when the model measures nothing; `now` decides the 60-day mark.
std::optional<OrvItem> item(const Found& found, TimePoint now);

}  // namespace orvane::AIModels
