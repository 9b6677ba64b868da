/*
 * Builds the Docker screen: the sizes of virtual machine disks on this machine, then, if the
 * docker command exists and its daemon answers, groups of images, volumes, and the build cache
 * with Colima's disk trim. load measures disks first and checks the daemon with a short info
 * query. It then runs four listing queries in parallel and hands each builder its output by
 * position: image list, container image IDs, detailed usage, usage summary. A missing command or a
 * down daemon yields a single note group, and a down daemon also marks the result unchecked. Empty
 * groups are dropped.
 */
#include "providers/developer/DockerDeep.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>

#include "core/Parallel.h"
#include "core/Shell.h"
#include "platform/Format.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "providers/developer/DockerDeep.Items.h"
#include "providers/developer/ProviderKit.h"
#include "providers/developer/Toolchains.h"
#include "platform/Text.h"

namespace orvane::DockerDeep {

namespace {

using Arguments = std::vector<std::string>;

// The server version is printed only when the daemon replies, so empty output counts as down even
// with exit code 0.
const Arguments kDaemonCheck = {"info", "--format", "{{.ServerVersion}}"};
// Order matters: imagesGroup, load and vmGroup read these outputs by index 0 to 3.
const std::vector<Arguments> kQueries = {
    {"image", "ls", "--no-trunc", "--format", "{{json .}}"},
    {"ps", "-a", "--no-trunc", "--format", "{{.ImageID}}"},
    {"system", "df", "-v", "--format", "{{json .}}"},
    {"system", "df", "--format", "{{json .}}"},
};
const Arguments kDanglingVolumes = {"volume", "ls", "-q", "-f", "dangling=true"};
const Arguments kVolumeList = {"volume", "ls", "--format", "{{json .}}"};
constexpr double kCheckTimeout = 15, kQueryTimeout = 90, kFallbackTimeout = 30;

const std::string kDesktopNote =
    "Docker Desktop's disk only shrinks via Settings › Resources › Disk image size, or Troubleshoot › Clean / "
    "Purge data.";

std::vector<std::string> lines(const std::string& text) { return splitNonEmpty(text, '\n'); }

// IDs arrive either as sha256:<hex> or bare; dropping the 7-character prefix lets the listings,
// usage and container IDs compare.
std::string withoutDigestPrefix(const std::string& id) { return id.rfind("sha256:", 0) == 0 ? id.substr(7) : id; }

std::optional<std::string> text(const nlohmann::json& object, const std::string& key) {
  auto value = object.find(key);
  if (value == object.end() || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Guards reading a usage list: a missing key, a non-array or any element that isn't an object
// rejects the whole list, which sends volumes to the fallback.
bool listOfObjects(const nlohmann::json& object, const std::string& key) {
  auto value = object.find(key);
  return value != object.end() && value->is_array() &&
         std::all_of(value->begin(), value->end(), [](const auto& e) { return e.is_object(); });
}

// ---- Disks ----

struct Disks {
  std::map<std::string, ByteCount> sums;  // engine → allocated bytes, engines in text order
  std::string text;
  std::optional<std::string> desktopNote;
};

// Each disk path is measured on its own and summed per engine, but only engines with a non-empty
// measurement are named in the text. For example, Colima disks of 3 GB and 1 GB read as "Colima
// disk:" with the formatted 4 GB, separated from other engines by " · ".
Disks measureDisks() {
  auto disks = vmDisks();
  std::vector<std::vector<std::string>> paths;
  for (const auto& disk : disks) paths.push_back({disk.path});
  auto sizes = ProviderKit::measure(paths);
  Disks result;
  std::set<std::string> holding;  // engines with a disk file, not merely its folders
  for (std::size_t i = 0; i < disks.size(); ++i) {
    result.sums[disks[i].engine] += sizes[i].size;
    if (!sizes[i].empty()) holding.insert(disks[i].engine);
  }
  for (const auto& [engine, sum] : result.sums)
    if (holding.count(engine)) result.text += (result.text.empty() ? "" : " · ") + engine + " disk: " + byteFormatter(sum);
  // The Desktop note is added whenever a Docker Desktop disk path exists, whether or not it
  // measured anything.
  if (result.sums.count("Docker Desktop")) result.desktopNote = kDesktopNote;
  return result;
}

// The address the docker command says it tried ("unix:///var/run/docker.sock"), up to the end of
// its sentence or clause; empty when it names none.
std::string triedAddress(const std::string& complaint) {
  std::size_t start = std::string::npos;
  // The earliest scheme in the text wins; a miss gives npos, which never lowers the minimum.
  for (const char* scheme : {"unix://", "tcp://", "ssh://", "fd://"}) start = std::min(start, complaint.find(scheme));
  if (start == std::string::npos) return "";
  std::size_t end = complaint.size();
  for (const char* stop : {". ", ".\n", ";", "\n", "\r"}) end = std::min(end, complaint.find(stop, start));
  auto address = complaint.substr(start, end - start);
  while (!address.empty() && address.back() == '.') address.pop_back();
  return address;
}

// How to start the daemon that the docker command tried to reach. Its complaint names the socket,
// wherever the choice came from (DOCKER_HOST, the current context), and the socket's place tells
// the setup: the system service's, Colima's in its profile folder, Docker Desktop's in its own, a
// rootless daemon's in the user's runtime folder.
std::string startAdvice(const std::string& complaint) {
  const std::string address = triedAddress(complaint);
  // No address, or either standard system socket, means the system service.
  if (address.empty() || address == "unix:///var/run/docker.sock" || address == "unix:///run/docker.sock")
    return "Start the Docker service (sudo systemctl start docker)";
  // Colima's folder is ~/.colima, or colima in the settings folder where that exists.
  for (const std::string colima : {"/.colima/", "/colima/"}) {
    auto at = address.find(colima);
    if (at == std::string::npos) continue;
    auto from = at + colima.size();
    auto profile = address.substr(from, address.find('/', from) - from);
    if (profile.empty() || profile == "default") return "Start Colima (colima start)";
    return "Start Colima (colima start --profile " + shellWord(profile) + ")";
  }
  if (address.find("/.docker/desktop/") != std::string::npos) return "Open Docker Desktop";
  if (address.starts_with("unix:///run/user/") && address.ends_with("/docker.sock"))
    return "Start your rootless Docker (systemctl --user start docker)";
  return "Start the daemon at " + address;
}

// Why the daemon couldn't be asked: in a few words, and with what the user can do about it.
struct Down {
  Failure reason;
  std::string advice;
};

// Absent when the daemon answers. On Linux the docker command reaches the daemon through a socket:
// a user outside the docker group is refused at the socket, which starting anything doesn't mend.
std::optional<Down> daemonDown(const std::string& docker) {
  auto check = Shell::run(docker, kDaemonCheck, kCheckTimeout);
  // Both a zero exit and some printed version are needed to count the daemon as up.
  if (check.code == 0 && !trim(check.out, " \t\r\n").empty()) return std::nullopt;
  const std::string complaint = check.err + check.out;
  // The complaint is matched case-insensitively across stderr and stdout together, since starting
  // the daemon can't cure a refusal.
  if (lowercased(complaint).find("permission denied") != std::string::npos)
    return Down{Failure{"Docker refused your user"},
                "Your user may not use Docker's socket. Add it to the docker group (sudo usermod -aG docker $USER), "
                "log in again, then rescan."};
  return Down{Failure{"Docker isn't running"}, "Docker isn't running. " + startAdvice(complaint) + ", then rescan."};
}

// A group with no items that carries only the disk text and the given note.
GroupPtr noteGroup(const Disks& disks, const std::string& note) {
  return makeGroup("docker-deep", "Docker", disks.text, "shippingbox", std::vector<Badge>{}, std::vector<OrvItem>{},
                   std::nullopt, note);
}

// ---- Images ----

UniqueSizes uniqueSizes(const nlohmann::json& usage) {
  // A repeated ID keeps its first place but takes the later size; entries missing an ID or a text
  // UniqueSize are skipped.
  UniqueSizes unique;
  if (!listOfObjects(usage, "Images")) return unique;
  for (const auto& image : usage["Images"]) {
    auto id = text(image, "ID");
    auto size = text(image, "UniqueSize");
    if (!id || !size) continue;
    auto key = withoutDigestPrefix(*id);
    auto known = std::find_if(unique.begin(), unique.end(), [&](const auto& e) { return e.first == key; });
    if (known != unique.end()) known->second = Toolchains::parseSize(*size);
    else unique.emplace_back(key, Toolchains::parseSize(*size));
  }
  return unique;
}

std::vector<Image> images(const std::string& output) {
  std::vector<Image> found;
  std::map<std::string, std::size_t> index;
  for (const auto& line : jsonLines(output)) {
    auto rawId = text(line, "ID");
    if (!rawId) continue;
    auto id = withoutDigestPrefix(*rawId);
    auto repository = text(line, "Repository").value_or("<none>");
    auto tag = text(line, "Tag").value_or("<none>");
    auto [at, added] = index.emplace(id, found.size());
    if (added)
      found.push_back({id, {}, Toolchains::parseSize(text(line, "Size").value_or("")),
                       text(line, "CreatedSince").value_or("")});
    if (repository == "<none>") continue;
    found[at->second].refs.push_back(tag == "<none>" ? repository : repository + ":" + tag);
  }
  return found;
}

GroupPtr imagesGroup(const std::vector<std::string>& outputs, const nlohmann::json& usage, const std::string& docker) {
  std::set<std::string> inUse;
  // ps -a lists stopped containers too, so an image only a stopped container uses still counts as
  // in use.
  for (const auto& line : lines(outputs[1])) inUse.insert(withoutDigestPrefix(line));
  auto unique = uniqueSizes(usage);
  std::vector<OrvItem> items;
  for (const auto& image : images(outputs[0])) items.push_back(imageItem(image, inUse, unique, docker));
  if (items.empty()) return nullptr;
  return makeGroup("docker-images", "Docker Images", "Dangling images are leftovers of rebuilt tags.", "shippingbox",
                   std::vector<Badge>{}, ProviderKit::bySavings(std::move(items)), std::nullopt, std::nullopt);
}

// ---- Volumes ----

// Without the detailed usage's list, the volume listing tells only whether a container mounts a
// volume (dangling or not), not how many or how large.
std::vector<nlohmann::json> fallbackVolumes(const std::string& docker) {
  // Runs only when the detailed usage had no usable Volumes list. Links becomes 0 for dangling
  // names and 1 otherwise, and Size is erased, so volumeItem shows a mount without a count or
  // size.
  auto danglingLines = lines(Shell::run(docker, kDanglingVolumes, kFallbackTimeout).out);
  std::set<std::string> dangling(danglingLines.begin(), danglingLines.end());
  std::vector<nlohmann::json> records;
  for (auto record : jsonLines(Shell::run(docker, kVolumeList, kFallbackTimeout).out)) {
    record["Links"] = dangling.count(text(record, "Name").value_or("")) ? 0 : 1;
    record.erase("Size");
    records.push_back(std::move(record));
  }
  return records;
}

GroupPtr volumesGroup(const nlohmann::json& usage, const std::string& docker) {
  std::vector<nlohmann::json> records;
  if (listOfObjects(usage, "Volumes")) records.assign(usage["Volumes"].begin(), usage["Volumes"].end());
  else records = fallbackVolumes(docker);
  std::vector<OrvItem> items;
  for (const auto& record : records)
    if (text(record, "Name")) items.push_back(volumeItem(record, docker));
  if (items.empty()) return nullptr;
  return makeGroup("docker-volumes", "Docker Volumes", "Data that outlives containers, e.g. local databases. Never pre-selected.",
                   "externaldrive", std::vector<Badge>{}, ProviderKit::bySavings(std::move(items)), std::nullopt,
                   std::nullopt);
}

// ---- Build cache and virtual machine ----

std::optional<ByteCount> reclaimableBuildCache(const std::string& summary) {
  // The first Build Cache line of the summary decides; a missing Reclaimable is parsed from empty
  // text.
  for (const auto& line : jsonLines(summary))
    if (text(line, "Type") == "Build Cache") return Toolchains::parseSize(text(line, "Reclaimable").value_or(""));
  return std::nullopt;
}

GroupPtr vmGroup(const std::string& summary, const Disks& disks, const std::string& docker) {
  std::vector<OrvItem> items;
  auto reclaimable = reclaimableBuildCache(summary);
  // A reclaimable size below 1 byte adds no item.
  if (reclaimable && *reclaimable >= 1) items.push_back(buildCacheItem(*reclaimable, docker));
  auto colima = Shell::which("colima");
  // The trim is offered only when colima is installed, a Colima disk exists and colima status
  // succeeds.
  if (colima && disks.sums.count("Colima") && Shell::run(*colima, {"status"}, kCheckTimeout).code == 0)
    items.push_back(colimaTrimItem(*colima));
  // The group is kept if it has items or disk text, so disk sizes show even with nothing to run.
  if (items.empty() && disks.text.empty()) return nullptr;
  return makeGroup("docker-vm", "Docker Build Cache & VM Disk", disks.text, "server.rack", std::vector<Badge>{},
                   std::move(items), std::nullopt, disks.desktopNote);
}

std::vector<std::string> runQueries(const std::string& docker) {
  std::vector<std::string> outputs(kQueries.size());
  // Each query writes only its own slot. Only stdout is kept, so a failed query leaves text that
  // the parsers skip.
  parallelFor(kQueries.size(), [&](std::size_t i) { outputs[i] = Shell::run(docker, kQueries[i], kQueryTimeout).out; });
  return outputs;
}

}  // namespace

// Lists every known disk location for Docker Desktop, OrbStack and Colima, then keeps only those
// that exist.
std::vector<VMDisk> vmDisks() {
  auto home = ProviderKit::home();
  auto lima = home + "/.colima/_lima";
  std::vector<VMDisk> candidates;
  for (const auto& disk : platform::homePaths(platform::HomePlace::dockerDesktop, "vms/0/data/Docker.raw"))
    candidates.push_back({"Docker Desktop", disk});
  candidates.push_back({"OrbStack", home + "/.orbstack/data"});
  for (const auto& instance : ProviderKit::children(lima)) {
    // Names starting with "_" inside _lima, such as _disks, are not instances; _disks is read
    // separately below.
    if (instance.rfind("_", 0) == 0) continue;
    candidates.push_back({"Colima", lima + "/" + instance + "/diffdisk"});
    candidates.push_back({"Colima", lima + "/" + instance + "/disk"});
  }
  for (const auto& name : ProviderKit::children(lima + "/_disks"))
    candidates.push_back({"Colima", lima + "/_disks/" + name + "/datadisk"});
  std::vector<VMDisk> existing;
  for (auto& candidate : candidates)
    if (platform::exists(candidate.path)) existing.push_back(std::move(candidate));
  return existing;
}

// Lines that don't parse to a JSON object, including arrays and plain values, are dropped.
std::vector<nlohmann::json> jsonLines(const std::string& text) {
  std::vector<nlohmann::json> objects;
  for (const auto& line : lines(text)) {
    auto value = nlohmann::json::parse(line, nullptr, false);
    if (value.is_object()) objects.push_back(std::move(value));
  }
  return objects;
}

// Examples: "+3" gives 3, " 7 " gives 7, "3x" gives 0, "+-3" gives 0, and 2.9 gives 2. Null or any
// other type gives 0.
long long toInt(const nlohmann::json* value) {
  if (!value) return 0;
  if (value->is_number_integer()) return value->get<long long>();
  if (value->is_number_float()) return static_cast<long long>(value->get<double>());
  if (!value->is_string()) return 0;
  auto digits = trim(value->get<std::string>(), " \t");
  // from_chars rejects a leading plus, so it is dropped, unless a minus follows it; "+-3" then
  // fails to parse and gives 0.
  if (digits.rfind("+", 0) == 0 && digits.size() > 1 && digits[1] != '-') digits.erase(0, 1);
  long long number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return number;
}

ProviderResult load() {
  auto disks = measureDisks();
  // A virtual machine's disk may outlive the docker command; its size is worth telling even then.
  auto docker = Shell::which("docker");
  if (!docker)
    return {{noteGroup(disks, "Docker isn't installed, so there are no images, volumes or build cache to clean.")},
            std::nullopt};
  // What the daemon holds is unknown, which no summary may take for nothing to clean.
  if (auto down = daemonDown(*docker)) return {.groups = {noteGroup(disks, down->advice)}, .unchecked = down->reason};

  auto outputs = runQueries(*docker);
  auto usage = nlohmann::json::parse(outputs[2], nullptr, false);
  // Unparsable usage becomes an empty object, so the unique sizes are empty and volumes use the
  // fallback listing.
  if (!usage.is_object()) usage = nlohmann::json::object();
  ProviderResult result;
  // Groups are kept in this order (images, volumes, then build cache and VM disk), skipping any
  // builder that returned null.
  for (auto group : {imagesGroup(outputs, usage, *docker), volumesGroup(usage, *docker), vmGroup(outputs[3], disks, *docker)})
    if (group) result.groups.push_back(group);
  // A note is set only when every builder returned nothing, which also means no disk text was
  // found.
  if (result.groups.empty()) result.note = "Docker has no images, volumes or build cache.";
  return result;
}

}  // namespace orvane::DockerDeep
