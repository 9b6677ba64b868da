#pragma once

#include <string>
#include <vector>

#include "demo/DemoData.h"
#include "platform/HomeLayout.h"

// Shorthands the sample tables are written with.
namespace orvane::DemoData::Samples {

inline Badge info(std::string text) { return {std::move(text), Badge::Tone::info}; }
inline Badge ok(std::string text) { return {std::move(text), Badge::Tone::ok}; }
inline Badge warn(std::string text) { return {std::move(text), Badge::Tone::warn}; }
inline Badge danger(std::string text) { return {std::move(text), Badge::Tone::danger}; }

// A preselected item with nothing else set.
inline const ItemOptions chosen{.selected = true};

// A path below the folder of code projects, as the screens write it ("~/Developer/acme-web").
inline std::string inCode(const std::string& below) { return "~/" + std::string(codeFolder) + "/" + below; }

// Where one of the home's places lies below the home folder (".cache", ".xdg/cache"): where the
// home-layout table puts it on this system when that is in the home, else where a home laid out
// by default keeps it. No sample names a folder outside the home, whose path would be the
// machine's that shows it (a photographer's temporary folder, a disk of the user's own).
std::string placeInHome(platform::HomePlace place);
// A path below one of the home's places, as the real screens write it ("~/.cache/pip").
std::string shown(platform::HomePlace place, const std::string& below);

}  // namespace orvane::DemoData::Samples
