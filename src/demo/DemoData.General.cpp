#include "demo/DemoData.h"
#include "demo/Samples.h"
#include "platform/Paths.h"
#include "providers/general/JunkModel.h"

namespace orvane::DemoData {

namespace {

using namespace Samples;
using platform::HomePlace;

// A category's blurb names the folder this system keeps its place in; the samples name it as they
// name every path (placeInHome), never a folder outside the home.
std::string inSampleWords(std::string blurb) {
  for (HomePlace place : {HomePlace::caches, HomePlace::logs}) {
    const std::string real = platform::tildeForm(platform::shownFolder(place), home());
    const std::string sample = "~/" + placeInHome(place);
    for (std::size_t at = 0; real != sample && (at = blurb.find(real, at)) != std::string::npos; at += sample.size())
      blurb.replace(at, real.size(), sample);
  }
  return blurb;
}

// Smart Clean's own category (title, blurb and icon), so the sample groups say where this system
// keeps what they hold, as the real screen says it.
GroupPtr category(const std::string& id, std::vector<OrvItem> items) {
  for (const auto& found : JunkModel::makeCategories())
    if (found.id == id) return group(found.title, inSampleWords(found.detail), found.icon, std::move(items));
  return group(id, "", "folder", std::move(items));
}

// Named after the last part of its path, as Smart Clean names what it finds.
OrvItem below(HomePlace place, const std::string& path, ByteCount size) {
  return item(platform::lastComponent(path), shown(place, path), size, chosen);
}

OrvItem download(const std::string& name, ByteCount size) { return item(name, "~/Downloads/" + name, size); }

}  // namespace

std::vector<GroupPtr> Samples::clean() {
  return {
      category("caches", {below(HomePlace::caches, "google-chrome", 1'840'000'000),
                          below(HomePlace::caches, "spotify", 920'000'000),
                          below(HomePlace::caches, "thumbnails", 310'000'000)}),
      category("appcaches", {below(HomePlace::applicationSupport, "Code/Code Cache", 480'000'000),
                             below(HomePlace::applicationSupport, "Slack/Cache", 350'000'000),
                             below(HomePlace::applicationSupport, "discord/GPUCache", 120'000'000)}),
      category("logs", {below(HomePlace::logs, "nvim/lsp.log", 260'000'000),
                        below(HomePlace::logs, "k9s/k9s.log", 90'000'000)}),
      // The package managers' caches share the one cache folder with the apps' here.
      category("dev", {below(HomePlace::caches, "pip", 1'210'000'000), below(HomePlace::caches, "yarn", 640'000'000)}),
      category("installers",
               {download("docker-desktop-amd64.deb", 610'000'000), download("zoom_amd64.deb", 290'000'000)}),
  };
}

std::vector<GroupPtr> Samples::large() {
  return {
      group("Large files (500 MB+)", "Big files in your home folder.", "doc.badge.clock",
            {item("ubuntu-24.04-live-server-amd64.iso", "~/Downloads · last opened 7 months ago", 2'700'000'000),
             item("Product demo 4K.mp4", "~/Videos · last opened 2 months ago", 1'800'000'000),
             item("Screencast from 2026-08-02 14-31-07.webm", "~/Videos/Screencasts · last opened 2 months ago",
                  940'000'000)}),
      group("Old downloads (not touched in 90+ days)", "Top-level items in Downloads.", "arrow.down.circle",
            {item("design-assets-2025.zip", "File · last touched 6 months ago", 480'000'000),
             item("conference-talk.odp", "File · last touched 4 months ago", 120'000'000)}),
      group("Mobile app builds", "", "iphone.and.arrow.forward",
            {item("orbit-release.aab", inCode("orbit-mobile/dist"), 64'000'000)}),
  };
}

}  // namespace orvane::DemoData
