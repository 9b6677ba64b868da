/*
 * Exercises DockerDeep against a fake docker script placed on the tool search path: each test
 * writes canned output and exit codes per argument list, calls DockerDeep::load, and checks the
 * groups, items, notes and removal commands it builds. The DockerTest fixture sets up a fixture
 * home and a tools folder, registers that folder with Shell before any load, and clears it again
 * in its destructor. The constructor also makes the version query report a running daemon, which
 * tests override as needed. The pure helpers jsonLines, toInt and vmDisks are tested directly. The
 * not-installed case reruns through withToolHidden when a real docker is found on the machine.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Shell.h"
#include "fixtures/Fixtures.h"
#include "fixtures/HiddenTool.h"
#include "fixtures/Results.h"
#include "platform/Format.h"
#include "providers/developer/DockerDeep.h"
#include "providers/developer/ProviderKit.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// A fake `docker` (and `colima`) answering each argument list with the canned output and exit
// status stored beside it, as "<key>.out" and "<key>.code".
const char* kFakeDocker = R"(d=$(dirname "$0")
case "$*" in
  "info --format {{.ServerVersion}}") k=info ;;
  "image ls --no-trunc --format {{json .}}") k=images ;;
  "ps -a --no-trunc --format {{.ImageID}}") k=ps ;;
  "system df -v --format {{json .}}") k=dfv ;;
  "system df --format {{json .}}") k=df ;;
  "volume ls -q -f dangling=true") k=dangling ;;
  "volume ls --format {{json .}}") k=volumes ;;
  *) echo "$*" >> "$d/unexpected"; exit 64 ;;
esac
echo "$*" >> "$d/calls"
[ -f "$d/$k.out" ] && cat "$d/$k.out"
[ -f "$d/$k.code" ] && exit $(cat "$d/$k.code")
exit 0)";

// Answers only `colima status`, exiting with the number in colima.code, or 0 when that file is
// absent; any other arguments exit 64 and are recorded nowhere.
const char* kFakeColima = R"(d=$(dirname "$0")
[ "$*" = status ] || exit 64
exit $(cat "$d/colima.code" 2>/dev/null || echo 0))";

// Builds an image ID of 64 copies of one character, e.g. hex64('c'); its first 12 characters are
// what the short names in the tests show, as in "cccccccccccc".
std::string hex64(char c) { return std::string(64, c); }

// Each test gets its own fixture home and tools folder; the constructor answers the version query
// with "27.1.1" and exit 0, so load sees a running daemon unless a test overrides "info".
class DockerTest : public ::testing::Test {
 protected:
  FixtureHome home;
  TempDir tools{"orvane-fake-docker"};
  // Path returned by fakeTool; the expected action commands start with it, so load must run docker
  // by this resolved path.
  std::string docker;

  DockerTest() {
    docker = fakeTool(tools.path(), "docker", kFakeDocker);
    // Must happen before any load so that Shell's lookups find the fakes; the setting outlives
    // this object, hence the reset to empty in the destructor.
    Shell::setExtraSearchPaths({tools.path()});
    answer("info", "27.1.1\n");
  }
  ~DockerTest() override { Shell::setExtraSearchPaths({}); }

  // Writes both files the fake reads for one key. The code file is always written, so a later
  // answer with code 0 replaces an earlier non-zero exit. Keys are the short names from the
  // script's case table.
  void answer(const std::string& key, const std::string& out, int code = 0) {
    writeFile(tools / (key + ".out"), out);
    writeFile(tools / (key + ".code"), std::to_string(code));
  }
  // The fake colima is installed only when a test asks, so other tests find none in the tools
  // folder; statusCode is what `colima status` exits with.
  void colima(int statusCode) {
    fakeTool(tools.path(), "colima", kFakeColima);
    writeFile(tools / "colima.code", std::to_string(statusCode));
  }
  // Disk image location under the fixture home's Library folder, where vmDisks looks for the
  // desktop disk.
  std::string desktopDisk() { return home / "Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw"; }
  std::string colimaDisk() { return home / ".colima/_lima/colima/diffdisk"; }
};

// Linear search by id; returns null both for a missing group and for a missing item.
const OrvItem* itemWithId(const GroupPtr& g, const std::string& id) {
  if (!g) return nullptr;
  for (const auto& item : g->items())
    if (item.id == id) return &item;
  return nullptr;
}

// Group ids in result order, so comparing vectors checks which groups load returned and in what
// order.
std::vector<std::string> groupIds(const ProviderResult& result) {
  std::vector<std::string> ids;
  for (const auto& g : result.groups) ids.push_back(g->id);
  return ids;
}

// The screen without a docker command: no images, volumes or build cache, and the disk of a virtual
// machine left behind in its subtitle.
bool toldNotInstalled(const std::string& expectedSubtitle) {
  auto result = DockerDeep::load();
  // Fails on any other set of groups, or when the result itself carries a note, before the group
  // is inspected.
  if (groupIds(result) != std::vector<std::string>{"docker-deep"} || result.note) return false;
  const auto& deep = result.groups[0];
  return deep->subtitle == expectedSubtitle && deep->items().empty() &&
         deep->note() == "Docker isn't installed, so there are no images, volumes or build cache to clean.";
}

// The same in a copy whose tool search looks in the fake tools' folder. Words: that folder, the
// expected subtitle.
const Role toldNotInstalledWithTools{"told-not-installed", [](const Words& words) {
  // Sets the search path inside the copy, then turns the check into an exit status: 0 when the
  // message is right, 1 otherwise.
  Shell::setExtraSearchPaths({words.at(0)});
  return toldNotInstalled(words.at(1)) ? 0 : 1;
}};

// Only lines that parse as JSON objects are kept, in order. The blank line, plain text, array,
// string and unclosed object are dropped, leaving 3 of 8 lines; empty input gives an empty list.
TEST(DockerJson, JsonLinesKeepsObjectLines) {
  auto objects = DockerDeep::jsonLines("{\"a\":1}\n\nnot json\n[1,2]\n\"text\"\n{\"b\":2}\n{broken\n{\"c\":3}");
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]["a"], 1);
  EXPECT_EQ(objects[1]["b"], 2);
  EXPECT_EQ(objects[2]["c"], 3);
  EXPECT_TRUE(DockerDeep::jsonLines("").empty());
}

// toInt accepts integers and drops the fraction of floats (2.9 gives 2). Texts must be one whole
// number, with optional sign and surrounding spaces or tabs. Anything else yields 0: a fraction
// text, two numbers, booleans, null, arrays, a leading newline or a null pointer.
TEST(DockerJson, IntegersFromNumbersAndTexts) {
  struct Case {
    nlohmann::json value;
    long long expected;
  };
  std::vector<Case> cases = {{2, 2},       {2.9, 2},     {"3", 3},     {" \t4 ", 4}, {"-1", -1}, {"+5", 5},
                             {"1.5", 0},   {"x", 0},     {"", 0},      {"4 2", 0},   {true, 0},  {nullptr, 0},
                             {{1}, 0},     {"\n6", 0}};
  for (const auto& c : cases) EXPECT_EQ(DockerDeep::toInt(&c.value), c.expected) << c.value.dump();
  EXPECT_EQ(DockerDeep::toInt(nullptr), 0);
}

// The expected order follows the engines' table, not the filesystem. Both desktop disks come
// first, then the data folder under .orbstack, then the lima instance disks with diffdisk before
// disk, then data disks under _disks. The _config, .hidden and _disks/.tmp entries are not listed.
TEST_F(DockerTest, VirtualMachineDisksInTableOrder) {
  auto lima = home / ".colima/_lima";
  allocateFile(lima + "/_disks/data1/datadisk", 4096);
  allocateFile(lima + "/default/disk", 4096);
  allocateFile(lima + "/default/diffdisk", 4096);
  allocateFile(lima + "/_config/disk", 4096);  // not an instance
  allocateFile(lima + "/.hidden/disk", 4096);
  allocateFile(lima + "/_disks/.tmp/datadisk", 4096);
  // An existing data folder counts even with nothing in it.
  makeDirs(home / ".orbstack/data");
  allocateFile(desktopDisk(), 4096);
  allocateFile(home / ".docker/desktop/vms/0/data/Docker.raw", 4096);  // Docker Desktop for Linux
  auto disks = DockerDeep::vmDisks();
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& disk : disks) found.emplace_back(disk.engine, disk.path);
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"Docker Desktop", home / ".docker/desktop/vms/0/data/Docker.raw"},
                       {"Docker Desktop", desktopDisk()},
                       {"OrbStack", home / ".orbstack/data"},
                       {"Colima", lima + "/default/diffdisk"},
                       {"Colima", lima + "/default/disk"},
                       {"Colima", lima + "/_disks/data1/datadisk"}}));
}

// The advice starts what the docker command tried to reach, as the socket in its complaint shows.
TEST_F(DockerTest, DaemonDownShowsTheDiskSizes) {
  // Sizes are compared through allocated(), so the files are given whole multiples of 4096 bytes.
  allocateFile(desktopDisk(), 3 * 4096);
  allocateFile(colimaDisk(), 2 * 4096);
  makeDirs(home / ".orbstack/data");  // present but 0 bytes: left out of the text
  // Advice used when the failure names no recognised socket, including a non-zero exit with no
  // text and output that is only whitespace.
  const std::string service =
      "Docker isn't running. Start the Docker service (sudo systemctl start docker), then rescan.";
  const auto cannotConnect = [](const std::string& address) {
    return "Cannot connect to the Docker daemon at " + address + ". Is the docker daemon running?";
  };
  struct Case {
    std::string label;
    std::string out;
    int code;
    std::string note;
  };
  // Each case replaces the info answer and reruns load against the same disks. The note picks its
  // advice from the address in docker's complaint: the system socket, a colima profile folder, the
  // desktop socket, a per-user runtime socket, or any other address echoed back. The default
  // profile gets no --profile flag, and a name the shell would split is single-quoted.
  for (const auto& c : std::vector<Case>{
           {"non-zero exit", "", 1, service},
           {"blank output", " \n", 0, service},
           {"the system service", cannotConnect("unix:///var/run/docker.sock"), 1, service},
           {"Colima", cannotConnect("unix:///home/ann/.colima/default/docker.sock"), 1,
            "Docker isn't running. Start Colima (colima start), then rescan."},
           {"Colima in the settings folder", cannotConnect("unix:///home/ann/.config/colima/default/docker.sock"), 1,
            "Docker isn't running. Start Colima (colima start), then rescan."},
           {"a Colima profile", cannotConnect("unix:///home/ann/.colima/work/docker.sock"), 1,
            "Docker isn't running. Start Colima (colima start --profile work), then rescan."},
           {"a Colima profile whose name the shell would read otherwise",
            cannotConnect("unix:///home/ann/.colima/a b$(x)/docker.sock"), 1,
            "Docker isn't running. Start Colima (colima start --profile 'a b$(x)'), then rescan."},
           {"Docker Desktop",
            "failed to connect to the docker API at unix:///home/ann/.docker/desktop/docker.sock; check if the path "
            "is correct and if the daemon is running",
            1, "Docker isn't running. Open Docker Desktop, then rescan."},
           {"a rootless daemon", cannotConnect("unix:///run/user/1000/docker.sock"), 1,
            "Docker isn't running. Start your rootless Docker (systemctl --user start docker), then rescan."},
           {"another socket in the runtime folder", cannotConnect("unix:///run/user/1000/podman/podman.sock"), 1,
            "Docker isn't running. Start the daemon at unix:///run/user/1000/podman/podman.sock, then rescan."},
           {"a remote daemon", cannotConnect("tcp://10.0.0.5:2375"), 1,
            "Docker isn't running. Start the daemon at tcp://10.0.0.5:2375, then rescan."},
           {"a user outside the docker group",
            "permission denied while trying to connect to the Docker daemon socket at unix:///var/run/docker.sock", 1,
            "Your user may not use Docker's socket. Add it to the docker group (sudo usermod -aG docker $USER), log in "
            "again, then rescan."}}) {
    SCOPED_TRACE(c.label);
    answer("info", c.out, c.code);
    auto result = DockerDeep::load();
    EXPECT_EQ(groupIds(result), std::vector<std::string>{"docker-deep"});
    // The explanation sits on the docker-deep group, while the result itself has no note.
    EXPECT_FALSE(result.note);
    auto deep = result.groups.at(0);
    EXPECT_EQ(deep->title, "Docker");
    // The colima disk comes before the desktop disk, and the 0-byte data folder is left out, in
    // every case.
    EXPECT_EQ(deep->subtitle, "Colima disk: " + byteFormatter(allocated(colimaDisk())) +
                                  " · Docker Desktop disk: " + byteFormatter(allocated(desktopDisk())));
    EXPECT_EQ(deep->note(), c.note);
    EXPECT_TRUE(deep->items().empty());
    // What the daemon holds is unknown: a summary says why rather than "All clear".
    EXPECT_EQ(result.unchecked, Failure{c.note.starts_with("Docker isn't running") ? "Docker isn't running"
                                                                                     : "Docker refused your user"});
  }
  // Each of the 12 loads ran the version query once and no listing the fake recognises, so nothing
  // else is tried while the daemon is down.
  EXPECT_EQ(readFile(tools / "calls"), [] {
    std::string calls;
    for (int i = 0; i < 12; ++i) calls += "info --format {{.ServerVersion}}\n";
    return calls;
  }());
}

// Without a docker command the screen says so, rather than asking to start what isn't there, and
// still tells the size of a virtual machine's disk left behind.
TEST_F(DockerTest, NotInstalledIsToldApartFromNotRunning) {
  allocateFile(colimaDisk(), 2 * 4096);
  // After this, docker still resolves only if a real one is installed on the machine.
  std::filesystem::remove(tools / "docker");
  const std::string expectedSubtitle = "Colima disk: " + byteFormatter(allocated(colimaDisk()));
  auto installed = Shell::which("docker");
  // No real docker to hide, so the check runs directly in this process.
  if (!installed) {
    EXPECT_TRUE(toldNotInstalled(expectedSubtitle));
    return;
  }
  bool passed = false;
  // The real docker is hidden while the check runs in a copy; a returned reason means hiding
  // wasn't possible, so the test is skipped rather than failed.
  auto why = withToolHidden(*installed, "docker", toldNotInstalledWithTools, {tools.path(), expectedSubtitle}, passed);
  if (why) GTEST_SKIP() << *why;
  EXPECT_TRUE(passed);
}

TEST_F(DockerTest, Images) {
  const std::string tagged = hex64('a'), plain = hex64('b'), usedDangling = hex64('c'), dangling = hex64('d'),
                    noDate = hex64('e'), whole = hex64('f');
  answer("images",
         R"({"ID":"sha256:)" + tagged + R"(","Repository":"app","Tag":"latest","Size":"1.5GB","CreatedSince":"2 weeks ago"})" "\n"
         R"({"ID":"sha256:)" + tagged + R"(","Repository":"app","Tag":"v1","Size":"1.5GB","CreatedSince":"2 weeks ago"})" "\n"
         R"({"ID":"sha256:)" + plain + R"(","Repository":"web","Tag":"<none>","Size":"300MB","CreatedSince":"3 days ago"})" "\n"
         R"({"ID":"sha256:)" + usedDangling + R"(","Repository":"<none>","Tag":"<none>","Size":"200MB","CreatedSince":"1 month ago"})" "\n"
         R"({"ID":"sha256:)" + dangling + R"(","Repository":"<none>","Tag":"<none>","Size":"100MB","CreatedSince":"5 months ago"})" "\n"
         R"({"ID":"sha256:)" + noDate + R"(","Repository":"db","Tag":"16","Size":"50MB"})" "\n"
         R"({"ID":"sha256:)" + whole + R"(","Repository":"tool","Tag":"1","Size":"10MB","CreatedSince":"1 year ago"})" "\n"
         R"({"Repository":"no-id"})" "\n"
         "garbage\n");
  // A stopped container still holds the dangling image; IDs come full, with the prefix.
  answer("ps", "sha256:" + usedDangling + "\n\n");
  answer("dfv", R"({"Images":[{"ID":"sha256:)" + tagged + R"(","UniqueSize":"500MB"},)"
                R"({"ID":"sha256:)" + noDate + R"(","UniqueSize":"20MB"},)"
                R"({"ID":"sha256:)" + whole + R"(","UniqueSize":"10MB"}],"Volumes":[]})");
  // The build cache reclaims 0B and dfv's volume list is empty, so docker-images is the only
  // group.
  answer("df", R"({"Type":"Build Cache","Reclaimable":"0B"})" "\n");

  auto result = DockerDeep::load();
  EXPECT_EQ(groupIds(result), std::vector<std::string>{"docker-images"});
  auto images = findGroup(result, "docker-images");
  ASSERT_TRUE(images);
  EXPECT_EQ(images->title, "Docker Images");
  EXPECT_EQ(images->subtitle, "Dangling images are leftovers of rebuilt tags.");
  ASSERT_EQ(images->items().size(), 6u);
  // Largest unique size first.
  EXPECT_EQ(images->items()[0].id, "docker-image-" + tagged);
  // plain comes second with 300MB freeable. That is its full size, because dfv lists no unique
  // size for it, and it beats the held dangling image's 200MB.
  EXPECT_EQ(images->items()[1].id, "docker-image-" + plain);

  const auto& twice = *itemWithId(images, "docker-image-" + tagged);
  // Tags of one ID merge into one item, joined in listing order. Sizes are decimal: 1.5GB is
  // 1,500,000,000 bytes, and freeable is the 500MB unique size.
  EXPECT_EQ(twice.name, "app:latest, app:v1");
  EXPECT_EQ(twice.size, 1'500'000'000);
  EXPECT_EQ(twice.freeable, 500'000'000);
  EXPECT_EQ(twice.detail, "Created 2 weeks ago · " + byteFormatter(500'000'000) + " not shared with other images");
  // Removal names every tag rather than the ID, while the restore hint pulls only the first tag.
  EXPECT_EQ(twice.action.commands, (std::vector<std::vector<std::string>>{{docker, "rmi", "app:latest", "app:v1"}}));
  EXPECT_EQ(twice.restoreHint, "docker pull app:latest");
  EXPECT_FALSE(twice.selected);
  EXPECT_TRUE(twice.badges.empty());

  const auto& repoOnly = *itemWithId(images, "docker-image-" + plain);
  EXPECT_EQ(repoOnly.name, "web");
  EXPECT_EQ(repoOnly.freeable, repoOnly.size);  // no unique size known
  EXPECT_EQ(repoOnly.detail, "Created 3 days ago");

  const auto& held = *itemWithId(images, "docker-image-" + usedDangling);
  EXPECT_EQ(held.name, "<none> · cccccccccccc");
  EXPECT_EQ(badgeTexts(held), (std::vector<std::string>{"in use", "dangling"}));
  // A held image carries a warning and is not pre-selected. rmi gets the bare ID, and no restore
  // hint is offered, since there is no name to pull.
  EXPECT_FALSE(held.selected);
  EXPECT_EQ(held.warning, "<none> · cccccccccccc is used by a container; remove the container first");
  EXPECT_EQ(held.action.commands, (std::vector<std::vector<std::string>>{{docker, "rmi", usedDangling}}));
  EXPECT_FALSE(held.restoreHint);

  const auto& leftover = *itemWithId(images, "docker-image-" + dangling);
  EXPECT_EQ(badgeTexts(leftover), std::vector<std::string>{"dangling"});
  // Of the six images, only the unheld dangling one is pre-selected.
  EXPECT_TRUE(leftover.selected);
  EXPECT_FALSE(leftover.warning);

  // Without CreatedSince, the detail still starts with the separator before the unique size.
  EXPECT_EQ(itemWithId(images, "docker-image-" + noDate)->detail,
            " · " + byteFormatter(20'000'000) + " not shared with other images");
  // Its unique size equals its 10MB size, so the not-shared part is left out.
  EXPECT_EQ(itemWithId(images, "docker-image-" + whole)->detail, "Created 1 year ago");
}

// The listing gives a 12-character ID without prefix, ps a full ID without prefix, and dfv a full
// ID with sha256:. All three still match, giving the in-use badge and 40MB freeable.
TEST_F(DockerTest, ShortAndFullIdsMatchEitherWay) {
  const std::string id = hex64('7');
  answer("images", R"({"ID":")" + id.substr(0, 12) + R"(","Repository":"app","Tag":"1","Size":"100MB"})" "\n");
  answer("ps", id + "\n");
  answer("dfv", R"({"Images":[{"ID":"sha256:)" + id + R"(","UniqueSize":"40MB"}]})");
  auto item = findGroup(DockerDeep::load(), "docker-images")->items().at(0);
  EXPECT_EQ(badgeTexts(item), std::vector<std::string>{"in use"});
  EXPECT_EQ(item.freeable, 40'000'000);
}

// Links arrives as a number or as text, and an entry without a Name is dropped. Items sort by
// size: pgdata 5GB, then the hex-named volume at 2GB, shown as anonymous with its first 12
// characters, then cache at 1MB.
TEST_F(DockerTest, VolumesFromTheDetailedUsage) {
  answer("dfv", R"({"Images":[],"Volumes":[)"
                R"({"Name":")" + hex64('9') + R"(","Links":1,"Size":"2GB"},)"
                R"({"Name":"pgdata","Links":"2","Size":"5GB"},)"
                R"({"Name":"cache","Links":0,"Size":"1MB"},)"
                R"({"Links":1,"Size":"9GB"}]})");
  auto result = DockerDeep::load();
  auto volumes = findGroup(result, "docker-volumes");
  ASSERT_TRUE(volumes);
  EXPECT_EQ(volumes->subtitle, "Data that outlives containers, e.g. local databases. Never pre-selected.");
  struct Expected {
    std::string id, name, detail, badge, warning;
    ByteCount size;
  };
  // Every volume carries a warning, mounted ones about the mount and unused ones about database
  // data, and none is pre-selected.
  std::vector<Expected> expected = {
      {"docker-volume-pgdata", "pgdata", "Mounted by 2 containers", "in use", "pgdata is mounted by a container",
       5'000'000'000},
      {"docker-volume-" + hex64('9'), "Anonymous volume 999999999999", "Mounted by 1 container", "in use",
       "Anonymous volume 999999999999 is mounted by a container", 2'000'000'000},
      {"docker-volume-cache", "cache", "Not mounted by any container", "unused", "cache may contain database data",
       1'000'000},
  };
  ASSERT_EQ(volumes->items().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& item = volumes->items()[i];
    EXPECT_EQ(item.id, expected[i].id);
    EXPECT_EQ(item.name, expected[i].name);
    EXPECT_EQ(item.detail, expected[i].detail);
    EXPECT_EQ(badgeTexts(item), std::vector<std::string>{expected[i].badge});
    EXPECT_EQ(item.warning, expected[i].warning);
    EXPECT_EQ(item.size, expected[i].size);
    EXPECT_FALSE(item.selected);
  }
  EXPECT_EQ(volumes->items()[0].action.commands,
            (std::vector<std::vector<std::string>>{{docker, "volume", "rm", "pgdata"}}));
  // The fallback listings run only when the detailed usage lacks its volume list.
  EXPECT_EQ(readFile(tools / "calls").find("volume ls"), std::string::npos);
}

// dfv output that isn't JSON triggers the two listings. The dangling query marks "old" unused, any
// other listed volume counts as mounted without a count, and "N/A" or a missing Size leaves the
// size empty. The nameless entry is dropped.
TEST_F(DockerTest, VolumesFromTheFallbackListing) {
  answer("dfv", "not json at all");
  answer("dangling", "old\n");
  answer("volumes", R"({"Name":"old","Size":"N/A"})" "\n" R"({"Name":"live"})" "\n" R"({"Driver":"local"})" "\n");
  auto volumes = findGroup(DockerDeep::load(), "docker-volumes");
  ASSERT_TRUE(volumes);
  ASSERT_EQ(volumes->items().size(), 2u);
  const auto& old = *itemWithId(volumes, "docker-volume-old");
  EXPECT_EQ(old.detail, "Not mounted by any container");
  EXPECT_EQ(badgeTexts(old), std::vector<std::string>{"unused"});
  EXPECT_FALSE(old.size);
  const auto& live = *itemWithId(volumes, "docker-volume-live");
  EXPECT_EQ(live.detail, "Mounted by a container");
  EXPECT_FALSE(live.size);
  EXPECT_FALSE(live.freeable);
}

// With empty images and volumes, the only group is the VM one. It holds a build-cache item from
// df's Build Cache row, where 1.2GB is read with "(100%)" ignored and the 9GB Images row adds
// nothing. It also holds a trim item, because colima status exits 0.
TEST_F(DockerTest, BuildCacheAndVirtualMachine) {
  allocateFile(desktopDisk(), 2 * 4096);
  allocateFile(colimaDisk(), 4096);
  colima(0);
  answer("dfv", R"({"Images":[],"Volumes":[]})");
  answer("df", R"({"Type":"Images","Reclaimable":"9GB"})" "\n" R"x({"Type":"Build Cache","Reclaimable":"1.2GB (100%)"})x" "\n");
  auto result = DockerDeep::load();
  EXPECT_EQ(groupIds(result), std::vector<std::string>{"docker-vm"});
  auto vm = findGroup(result, "docker-vm");
  EXPECT_EQ(vm->title, "Docker Build Cache & VM Disk");
  EXPECT_EQ(vm->subtitle, "Colima disk: " + byteFormatter(allocated(colimaDisk())) +
                              " · Docker Desktop disk: " + byteFormatter(allocated(desktopDisk())));
  // This note appears here with a desktop disk present, and is absent in
  // ColimaStoppedOffersNoTrim, which has none.
  EXPECT_EQ(vm->note(), "Docker Desktop's disk only shrinks via Settings › Resources › Disk image size, or "
                        "Troubleshoot › Clean / Purge data.");
  ASSERT_EQ(vm->items().size(), 2u);
  const auto& cache = vm->items()[0];
  EXPECT_EQ(cache.id, "docker-builder");
  EXPECT_EQ(cache.freeable, 1'200'000'000);
  EXPECT_TRUE(cache.selected);
  EXPECT_EQ(cache.action.commands, (std::vector<std::vector<std::string>>{{docker, "builder", "prune", "-f"}}));
  EXPECT_EQ(cache.restoreHint, "Rebuilt on the next docker build");
  const auto& trim = vm->items()[1];
  // Trim runs fstrim inside the VM through colima ssh; its size is unknown and it is not
  // pre-selected.
  EXPECT_EQ(trim.id, "colima-fstrim");
  EXPECT_FALSE(trim.size);
  EXPECT_FALSE(trim.selected);
  EXPECT_EQ(trim.action.commands,
            (std::vector<std::vector<std::string>>{{tools / "colima", "ssh", "--", "sudo", "fstrim", "-av"}}));
}

// The fake docker has no answers beyond info here, so every listing exits 0 with no output. colima
// status exiting 1 drops the trim offer, yet the group stays for its disk subtitle.
TEST_F(DockerTest, ColimaStoppedOffersNoTrim) {
  allocateFile(colimaDisk(), 4096);
  colima(1);
  auto vm = findGroup(DockerDeep::load(), "docker-vm");
  ASSERT_TRUE(vm);
  EXPECT_EQ(vm->subtitle, "Colima disk: " + byteFormatter(allocated(colimaDisk())));
  EXPECT_TRUE(vm->items().empty());
  EXPECT_FALSE(vm->note());
}

// With nothing found, load returns no group and a result-level note instead. A colima without a
// disk adds nothing, and docker was never called with arguments outside the fake's table.
TEST_F(DockerTest, NothingFound) {
  // A running daemon with nothing reclaimable, and a Colima install without any disk.
  colima(0);
  answer("dfv", R"({"Images":[],"Volumes":[]})");
  answer("df", R"({"Type":"Build Cache","Reclaimable":"0B"})" "\n");
  auto result = DockerDeep::load();
  EXPECT_TRUE(result.groups.empty());
  EXPECT_EQ(result.note, "Docker has no images, volumes or build cache.");
  EXPECT_FALSE(exists(tools / "unexpected"));
}

TEST_F(DockerTest, RemovalRunsDocker) {
  // Written directly rather than through answer, so no images.code exists and the fake exits 0 for
  // the listing.
  writeFile(tools / "images.out", R"({"ID":")" + hex64('1') + R"(","Repository":"<none>","Tag":"<none>","Size":"1MB"})");
  // Let the fake record and accept `rmi`.
  fakeTool(tools.path(), "docker", std::string(kFakeDocker).replace(std::string(kFakeDocker).find("  *)"), 0,
                                                                     "  rmi*) echo \"$*\" > \"$d/removed\"; exit 0 ;;\n"));
  auto item = findGroup(DockerDeep::load(), "docker-images")->items().at(0);
  // perform returns nullopt when the command succeeds; the ID is passed exactly as the listing
  // gave it, without prefix.
  EXPECT_EQ(item.action.perform(), std::nullopt);
  EXPECT_EQ(readFile(tools / "removed"), "rmi " + hex64('1') + "\n");
}

}  // namespace
