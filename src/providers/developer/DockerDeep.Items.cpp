/*
 * Turns parsed Docker data into the screen's items: images, volumes, the build cache and Colima's
 * disk trim. Each item carries a command for the docker or colima client the caller found, along
 * with sizes, badges, a warning and, where possible, how to get the data back. Images are matched
 * against in-use IDs and unique sizes by prefix, so short and full IDs agree. Dangling images that
 * no container uses start selected, and so does the build cache.
 */
#include <algorithm>
#include <cctype>

#include "core/Wording.h"
#include "platform/Format.h"
#include "platform/Names.h"
#include "providers/developer/DockerDeep.Items.h"
#include "providers/developer/DockerDeep.h"
#include "providers/developer/Toolchains.h"
#include "platform/Text.h"

namespace orvane::DockerDeep {

namespace {

// Short and full IDs name the same image either way round.
bool sameImage(const std::string& a, const std::string& b) { return a.rfind(b, 0) == 0 || b.rfind(a, 0) == 0; }

// The first recorded ID that prefix-matches wins. With no match, the whole image size is used, so
// freeable then equals size.
ByteCount uniqueSize(const Image& image, const UniqueSizes& unique) {
  for (const auto& [id, size] : unique)
    if (sameImage(id, image.id)) return size;
  return image.size;
}

// The sharing note appears only when the unique size is below the full size. For example, a 1 GB
// image with 200 MB unique adds the formatted 200 MB and "not shared with other images".
std::string imageDetail(const Image& image, ByteCount unique) {
  std::string detail = image.created.empty() ? "" : "Created " + image.created;
  if (unique < image.size) detail += " · " + byteFormatter(unique) + " not shared with other images";
  return detail;
}

// A name of exactly 64 hex digits is taken as Docker's generated volume name and shortened for
// display.
bool anonymous(const std::string& name) {
  return name.size() == 64 && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Zero links takes precedence over a missing size. Without a size, the link count comes from the
// fallback listing, which only knows mounted or not, so no number is shown.
std::string volumeDetail(long long links, bool hasSize) {
  if (links == 0) return "Not mounted by any container";
  if (!hasSize) return "Mounted by a container";
  return "Mounted by " + counted(links, "container", "containers");
}

}  // namespace

OrvItem imageItem(const Image& image, const std::set<std::string>& inUse, const UniqueSizes& unique,
                  const std::string& docker) {
  // Prefix matching lets a short container image ID mark a full image ID as used, and the reverse.
  bool used = std::any_of(inUse.begin(), inUse.end(), [&](const std::string& id) { return sameImage(id, image.id); });
  bool dangling = image.refs.empty();
  auto freeable = uniqueSize(image, unique);
  // A dangling image has no references, so it is named by the first 12 characters of its ID;
  // otherwise all its references are joined.
  OrvItem item{.id = "docker-image-" + image.id,
               .name = dangling ? "<none> · " + image.id.substr(0, 12) : joined(image.refs, ", "),
               .detail = imageDetail(image, freeable), .size = image.size, .freeable = freeable};
  if (used) item.badges.push_back({"in use", Badge::Tone::warn});
  if (dangling) item.badges.push_back({"dangling", Badge::Tone::danger});
  // Only dangling images that no container uses start selected.
  item.selected = dangling && !used;
  std::vector<std::string> rmi = {docker, "rmi"};
  // A dangling image can only be removed by ID; a tagged one names every reference, so all its
  // tags are removed in one command.
  if (dangling) rmi.push_back(image.id);
  else rmi.insert(rmi.end(), image.refs.begin(), image.refs.end());
  // Not confined as the tools that remove files themselves are: docker only asks its daemon, which
  // removes the image in its own process, beyond the rules of any child Orvane starts. The same
  // holds for volumes and the build cache below.
  item.action = OrvAction::run({rmi});
  // Only a tagged image can be pulled again, using the first reference met in the listing.
  if (!dangling) item.restoreHint = "docker pull " + image.refs.front();
  if (used) item.warning = item.name + " is used by a container; remove the container first";
  return item;
}

OrvItem volumeItem(const nlohmann::json& record, const std::string& docker) {
  auto name = record["Name"].get<std::string>();
  // Links may be a number, numeric text or absent; toInt gives 0 for anything unreadable, which
  // then reads as unused.
  auto links = toInt(record.contains("Links") ? &record["Links"] : nullptr);
  bool hasSize = record.contains("Size") && record["Size"].is_string();
  std::optional<ByteCount> size;
  // size stays empty when Docker reported none, as with the fallback listing, and then the item
  // shows no size.
  if (hasSize) size = Toolchains::parseSize(record["Size"].get<std::string>());
  auto display = anonymous(name) ? "Anonymous volume " + name.substr(0, 12) : name;
  OrvItem item{.id = "docker-volume-" + name, .name = display, .detail = volumeDetail(links, hasSize), .size = size,
               .freeable = size};
  // Both badges use the warn tone, because an unused volume may still hold data.
  item.badges = {{links != 0 ? "in use" : "unused", Badge::Tone::warn}};
  item.action = OrvAction::run({{docker, "volume", "rm", name}});
  item.warning = display + (links != 0 ? " is mounted by a container" : " may contain database data");
  return item;
}

OrvItem buildCacheItem(ByteCount reclaimable, const std::string& docker) {
  OrvItem item{.id = "docker-builder", .name = "Build cache", .detail = "docker builder prune", .size = reclaimable,
               .freeable = reclaimable, .selected = true};
  item.action = OrvAction::run({{docker, "builder", "prune", "-f"}});
  item.restoreHint = "Rebuilt on the next docker build";
  return item;
}

// Carries no size, because how much fstrim returns isn't known in advance.
OrvItem colimaTrimItem(const std::string& colima) {
  OrvItem item{.id = "colima-fstrim", .name = "Release free space from the Colima disk",
               .detail = "Returns blocks freed inside the VM to " + platform::facilityNames().os + " (fstrim)"};
  // Runs inside the VM, which no rule laid on colima's client reaches; fstrim removes no file.
  item.action = OrvAction::run({{colima, "ssh", "--", "sudo", "fstrim", "-av"}});
  return item;
}

}  // namespace orvane::DockerDeep
