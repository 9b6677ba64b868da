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

// How far a folder's entries are trusted: `checked` for a folder that an environment variable
// chose (it may be any folder, photos included), whose entries are offered only when laid out as
// the tool lays them out; `trusted` for the tool's own default folder.
enum class Layout { trusted, checked };

struct Place {
  std::string path;
  Layout layout = Layout::trusted;
};

std::vector<Found> huggingFace(const Place& hub, const Place& datasets, const Place& xet);
std::vector<Found> ollama(const Place& models);
std::vector<Found> twoLevel(const std::string& root, const std::string& badge,
                            const std::string& restore);
std::vector<Found> files(const std::string& folder, const std::set<std::string>& exts,
                         const std::string& badge, const std::string& restore);
std::vector<Found> torchHub(const Place& hub);

// The measured item, absent when the model measures nothing; `now` decides the 60-day mark.
std::optional<OrvItem> item(const Found& found, TimePoint now);

}  // namespace orvane::AIModels
