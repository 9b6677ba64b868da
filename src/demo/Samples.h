#pragma once

#include <string>
#include <vector>

#include "demo/Demo.h"

// Shorthands the sample tables are written with, and the developer screens' tables.
namespace orvane::Demo::Samples {

inline Badge info(std::string text) { return {std::move(text), Badge::Tone::info}; }
inline Badge ok(std::string text) { return {std::move(text), Badge::Tone::ok}; }
inline Badge warn(std::string text) { return {std::move(text), Badge::Tone::warn}; }
inline Badge danger(std::string text) { return {std::move(text), Badge::Tone::danger}; }

// A preselected item with nothing else set.
inline const ItemOptions chosen{.selected = true};

std::vector<GroupPtr> projects();
std::vector<GroupPtr> worktrees();
std::vector<GroupPtr> git();
std::vector<GroupPtr> simulators();
std::vector<GroupPtr> toolchains();
std::vector<GroupPtr> ide();
std::vector<GroupPtr> docker();
std::vector<GroupPtr> ai();
std::vector<GroupPtr> dedupe();

}  // namespace orvane::Demo::Samples
