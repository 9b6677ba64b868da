#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"

namespace orvane::AIModels {

using Environment = std::map<std::string, std::string>;

// The AI models screen: models that Hugging Face, Ollama, LM Studio, PyTorch Hub, Whisper and
// GPT4All downloaded below `home`, one group per tool. Folders follow the tools' variables in `env`.
ProviderResult scan(const std::string& home, const Environment& env);

// The folders `scan` lists models from (hub, datasets, Ollama, LM Studio, PyTorch Hub, Whisper,
// GPT4All), whether they exist or not; other screens leave them to this one.
std::vector<std::string> modelFolders(const std::string& home, const Environment& env);

// This process's environment, for `scan`.
Environment processEnvironment();

// The newest of access and modification time over the paths that can be read (links followed),
// in whole seconds; absent when none can.
std::optional<TimePoint> lastUsed(const std::vector<std::string>& paths);

// Up to `count` files below `path` (eight levels deep, links not followed), largest first; the
// path alone when it is not a directory.
std::vector<std::string> largestFiles(const std::string& path, std::size_t count);

// The blob file that an Ollama manifest digest names below `models`. Only "sha256:" followed by
// 64 lower-case hexadecimal digits is a digest: anything else could name a path outside the blobs.
std::optional<std::string> blobPath(const std::string& models, const std::string& digest);

}  // namespace orvane::AIModels
