#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/Shell.h"
#include "fixtures/Fixtures.h"

using namespace orvane;
using namespace orvane::testing;
namespace fs = std::filesystem;

namespace {

const std::string appId = ORVANE_APP_ID;
const std::vector<int> iconSizes = {16, 22, 24, 32, 48, 64, 128, 256, 512};

std::string builtFace() { return (fs::path(ORVANE_BINARY).parent_path() / "orvane-desktop.so").string(); }

// Places a built file at `to`: a hard link where the file system allows one (the binaries are large),
// else a copy. The executable sees `to` as its own path either way.
void place(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  std::error_code linkError;
  fs::create_hard_link(from, to, linkError);
  if (linkError) fs::copy_file(from, to);
}

// Runs `program` with the variables set (an empty value unsets one) on top of this process's
// environment.
Shell::Result runWith(const std::string& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& variables, double timeout = 60) {
  std::vector<std::string> words, settings;
  for (const auto& [name, value] : variables) {
    if (value.empty()) words.insert(words.end(), {"-u", name});
    else settings.push_back(name + "=" + value);
  }
  words.insert(words.end(), settings.begin(), settings.end());
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return Shell::run("/usr/bin/env", words, timeout);
}

// The application in demonstration mode, photographing its main window into `image` and exiting.
Shell::Result photograph(const std::string& program, const std::string& image) {
  return runWith(program, {},
                 {{"QT_QPA_PLATFORM", "offscreen"}, {"ORVANE_DEMO", "1"}, {"ORVANE_PANE", "overview"},
                  {"ORVANE_SNAPSHOT", image}, {"ORVANE_SNAPSHOT_DELAY", "0.3"}});
}

// Width and height from a PNG's header, or {0, 0} when it is not one.
std::pair<int, int> pngSize(const std::string& path) {
  const std::string bytes = readFile(path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto word = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
  };
  return {word(16), word(20)};
}

// A tool's path on PATH (the name alone when missing, so its run fails and says which tool).
std::string tool(const std::string& name) { return Shell::which(name).value_or(name); }

std::string entryValue(const std::string& entry, const std::string& key) {
  std::smatch match;
  const std::string text = readFile(entry);
  if (!std::regex_search(text, match, std::regex("\n" + key + "=([^\n]*)"))) return "";
  return match[1];
}

}  // namespace

// The executable opens the desktop face beside itself (a build folder) or in its install's private
// library folder, reached through its resolved path; with neither it names both places it tried.
TEST(FaceLookup, BesideTheProgramOrInTheInstallsPrivateFolder) {
  FixtureHome home;
  TempDir trees{"orvane-faces"};
  struct Case {
    std::string name;
    std::string program;  // what is run, relative to the folder of trees
    std::map<std::string, std::string> files;  // placed file → built file
    std::string link;  // when set, `program` is a link to this
    bool opens;
  };
  const Case cases[] = {
      {"build folder", "build/orvane", {{"build/orvane", ORVANE_BINARY}, {"build/orvane-desktop.so", builtFace()}}, "",
       true},
      {"installed", "usr/bin/orvane", {{"usr/bin/orvane", ORVANE_BINARY}, {"usr/lib/orvane/orvane-desktop.so", builtFace()}},
       "", true},
      {"link on PATH",
       "links/orvane",
       {{"opt/bin/orvane", ORVANE_BINARY}, {"opt/lib/orvane/orvane-desktop.so", builtFace()}},
       "../opt/bin/orvane",
       true},
      {"no face", "bare/bin/orvane", {{"bare/bin/orvane", ORVANE_BINARY}}, "", false},
  };
  for (const Case& c : cases) {
    for (const auto& [to, from] : c.files) place(from, trees / to);
    if (!c.link.empty()) {
      makeDirs(fs::path(trees / c.program).parent_path());
      fs::create_symlink(c.link, trees / c.program);
    }
    const std::string image = trees / (c.name + ".png");
    Shell::Result run = photograph(trees / c.program, image);
    if (c.opens) {
      EXPECT_EQ(run.code, 0) << c.name << ": " << run.err;
      EXPECT_GT(pngSize(image).first, 0) << c.name << ": no photograph of the window";
    } else {
      EXPECT_EQ(run.code, 1) << c.name;
      const std::string bare = fs::canonical(trees / "bare").string();
      EXPECT_NE(run.err.find("neither " + bare + "/bin/orvane-desktop.so nor " + bare + "/lib/orvane/orvane-desktop.so exists"),
                std::string::npos)
          << c.name << ": " << run.err;
      EXPECT_FALSE(exists(image));
    }
  }
}

TEST(FaceLookup, AFaceThatDoesNotLoadIsReportedWithItsPath) {
  FixtureHome home;
  TempDir tree{"orvane-faces"};
  place(ORVANE_BINARY, tree / "bin/orvane");
  writeFile(tree / "lib/orvane/orvane-desktop.so", "not a library");
  Shell::Result run = photograph(tree / "bin/orvane", tree / "shot.png");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("could not be loaded (" + fs::canonical(tree.path()).string() + "/lib/orvane/orvane-desktop.so"),
            std::string::npos)
      << run.err;
}

namespace {

// The build installed into a fresh prefix, as `cmake --install build --prefix P` does.
struct InstalledTree : ::testing::Test {
  FixtureHome home;
  TempDir prefix{"orvane-prefix"};

  void SetUp() override {
    Shell::Result install = Shell::run(ORVANE_CMAKE, {"--install", ORVANE_BUILD_DIR, "--prefix", prefix.path()}, 300);
    ASSERT_EQ(install.code, 0) << install.out << install.err;
  }

  std::string entry() const { return prefix / ("share/applications/" + appId + ".desktop"); }
  std::string program() const { return prefix / "bin/orvane"; }
};

// An X server of its own on a free display, stopped with the test.
class Xvfb {
 public:
  Xvfb() {
    // The server writes its display number, once it accepts connections, to the pipe it inherits.
    int ready[2];
    if (::pipe(ready) != 0) return;
    ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1600x1000x24",
                                      "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const bool started = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (!started) pid_ = -1;
    // The number and its line break come in separate writes; the server ends when the second
    // finds the pipe closed.
    std::string number;
    for (char c; started;) {
      const ssize_t got = ::read(ready[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      number += c;
    }
    if (!number.empty()) display_ = ":" + number;
    ::close(ready[0]);
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Window {
  std::string id, className;
  int width = 0;
};

// The top-level windows of a display whose class is named, from `xwininfo -root -tree`.
std::vector<Window> classedWindows(const std::string& display) {
  const Shell::Result tree = Shell::run(tool("xwininfo"), {"-display", display, "-root", "-tree"}, 10);
  std::vector<Window> windows;
  const std::regex line(R"re((0x[0-9a-f]+) "[^"]*": \("[^"]*" "([^"]*)"\)\s+(\d+)x\d+)re");
  for (std::sregex_iterator it(tree.out.begin(), tree.out.end(), line), end; it != end; ++it)
    windows.push_back({(*it)[1], (*it)[2], std::stoi((*it)[3])});
  return windows;
}

}  // namespace

// Exactly the program, its face, its manual page and copyright, and the desktop's files, each
// desktop file named by the application id, with the icon at every size it claims.
TEST_F(InstalledTree, HoldsTheProgramItsFaceAndTheDesktopFilesUnderOneId) {
  std::set<std::string> expected = {"bin/orvane",
                                    std::string(ORVANE_FACE_DIR) + "/orvane-desktop.so",
                                    "share/applications/" + appId + ".desktop",
                                    "share/icons/hicolor/scalable/apps/" + appId + ".svg",
                                    "share/metainfo/" + appId + ".metainfo.xml",
                                    "share/man/man1/orvane.1.gz",
                                    "share/doc/orvane/copyright"};
  for (int size : iconSizes)
    expected.insert("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + appId + ".png");
  std::set<std::string> installed;
  for (const auto& file : fs::recursive_directory_iterator(prefix.path()))
    if (!file.is_directory()) installed.insert(fs::relative(file.path(), prefix.path()).string());
  EXPECT_EQ(installed, expected);

  for (int size : iconSizes) {
    const std::string png = prefix / ("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                                      "/apps/" + appId + ".png");
    EXPECT_EQ(pngSize(png), std::make_pair(size, size)) << png;
  }
}

// The menu entry and the metadata as the desktop's own tools check them; the entry starts the
// program found on PATH with no arguments, where a search for the usual words finds it.
TEST_F(InstalledTree, EntryAndMetadataPassTheirValidators) {
  Shell::Result entryCheck = Shell::run(tool("desktop-file-validate"), {entry()}, 30);
  EXPECT_EQ(entryCheck.code, 0) << entryCheck.out << entryCheck.err;
  EXPECT_EQ(entryCheck.out + entryCheck.err, "") << "warnings count as failures";

  const std::string metadata = prefix / ("share/metainfo/" + appId + ".metainfo.xml");
  // A build given no address has nothing to fetch: checked online too, as a software centre's
  // check is, where an address that answers nothing is a warning.
  const bool online = !*ORVANE_HOMEPAGE_URL && !*ORVANE_GUIDES_URL;
  std::vector<std::string> validate = {"validate", metadata};
  if (!online) validate.insert(validate.begin() + 1, "--no-net");
  Shell::Result metadataCheck = Shell::run(tool("appstreamcli"), validate, 60);
  EXPECT_EQ(metadataCheck.code, 0) << metadataCheck.out << metadataCheck.err;
  // The tree together: the metadata's launchable is this entry, its icon is installed.
  Shell::Result treeCheck = Shell::run(tool("appstreamcli"), {"validate-tree", "--no-net", prefix.path()}, 60);
  EXPECT_EQ(treeCheck.code, 0) << treeCheck.out << treeCheck.err;
  for (const char* problem : {"W: ", "E: "}) EXPECT_EQ((metadataCheck.out + treeCheck.out).find(problem), std::string::npos);

  EXPECT_EQ(entryValue(entry(), "Exec"), "orvane");
  EXPECT_EQ(entryValue(entry(), "Icon"), appId);
  const std::string keywords = ";" + entryValue(entry(), "Keywords");
  for (const char* word : {"disk", "clean", "cache", "developer"})
    EXPECT_NE(keywords.find(std::string(";") + word + ";"), std::string::npos) << word;
}

// What the build isn't given an address for is left out, each address it is given stands where it
// belongs, and no file it installs names a placeholder.
TEST_F(InstalledTree, NamesOnlyTheAddressesItWasGiven) {
  const std::string metadata = readFile(prefix / ("share/metainfo/" + appId + ".metainfo.xml"));
  const std::string copyright = readFile(prefix / "share/doc/orvane/copyright");
  const bool homepage = *ORVANE_HOMEPAGE_URL, support = *ORVANE_SUPPORT_ADDRESS, guides = *ORVANE_GUIDES_URL;
  const struct {
    const char* what;
    const std::string& in;
    bool given;
  } cases[] = {
      {"<url type=\"homepage\">", metadata, homepage}, {"<screenshot", metadata, homepage},
      {"\nSource: ", copyright, homepage},           {"<update_contact>", metadata, support},
      {"\nUpstream-Contact: ", copyright, support},  {"<url type=\"help\">", metadata, guides},
  };
  for (const auto& c : cases) EXPECT_EQ(c.in.find(c.what) != std::string::npos, c.given) << c.what << " in\n" << c.in;
  for (const auto& file : fs::recursive_directory_iterator(prefix.path()))
    if (file.is_regular_file() && file.path().extension() != ".gz") {
      EXPECT_EQ(readFile(file.path()).find("orvane.example"), std::string::npos) << file.path();
    }
}

// Given its addresses, the build names each where it belongs, as the metadata's own validator and
// a software centre read them: the screenshots are the repository's docs/ images under the homepage,
// at the size the metadata gives, and an address is written as XML text.
TEST(Metadata, NamesTheAddressesTheBuildIsGiven) {
  TempDir out;
  const std::string homepage = "https://orvane.test/";
  const Shell::Result written = Shell::run(
      ORVANE_CMAKE, {"-DORVANE_OUT=" + out.path(), "-DORVANE_APP_ID=" + appId, "-DPROJECT_VERSION=1.2.3",
                     "-DORVANE_RELEASE_DATE=2030-01-02", "-DORVANE_RELEASE_NOTE=A release.",
                     "-DORVANE_HOMEPAGE_URL=" + homepage, "-DORVANE_SUPPORT_ADDRESS=help@orvane.test",
                     "-DORVANE_GUIDES_URL=https://orvane.test/guides?a=1&b=2", "-P",
                     std::string(ORVANE_SOURCE_DIR) + "/cmake/Metadata.cmake"},
      60);
  ASSERT_EQ(written.code, 0) << written.out << written.err;
  const std::string metadata = readFile(out / "metadata.xml");
  EXPECT_NE(metadata.find("<url type=\"homepage\">" + homepage + "</url>"), std::string::npos) << metadata;
  EXPECT_NE(metadata.find("<url type=\"help\">https://orvane.test/guides?a=1&amp;b=2</url>"), std::string::npos);
  EXPECT_NE(metadata.find("<update_contact>help@orvane.test</update_contact>"), std::string::npos);
  EXPECT_NE(metadata.find(R"(<screenshot type="default">)"), std::string::npos);
  const std::regex image(R"re(<image type="source" width="(\d+)" height="(\d+)">([^<]+)</image>)re");
  int images = 0;
  for (std::sregex_iterator it(metadata.begin(), metadata.end(), image), end; it != end; ++it, ++images) {
    const std::string url = (*it)[3];
    ASSERT_EQ(url.rfind(homepage, 0), 0u) << url << " is not under " << homepage;
    const std::string file = fs::path(ORVANE_SOURCE_DIR) / "docs" / url.substr(homepage.size());
    EXPECT_EQ(pngSize(file), std::make_pair(std::stoi((*it)[1]), std::stoi((*it)[2]))) << url << " → " << file;
  }
  EXPECT_GE(images, 2) << "the overview and Darur Adur";
  const Shell::Result check = Shell::run(tool("appstreamcli"), {"validate", "--no-net", out / "metadata.xml"}, 60);
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  for (const char* problem : {"W: ", "E: "}) EXPECT_EQ(check.out.find(problem), std::string::npos) << check.out;

  const std::string copyright = readFile(out / "copyright");
  EXPECT_NE(copyright.find("\nUpstream-Contact: Orvane <help@orvane.test>\nSource: " + homepage + "\nComment: "),
            std::string::npos)
      << copyright;
}

// Both binaries as Debian's hardening flags build them (what lintian's hardening tags look for):
// relocations read-only after start-up and bound at once, the stack protector, and the C library's
// fortified calls where the build is optimised. Neither names a placeholder address: a build names
// where it points the user, or points nowhere.
TEST_F(InstalledTree, TheBinariesAreHardenedAndNameNoPlaceholder) {
  for (const std::string& binary : {program(), prefix / (std::string(ORVANE_FACE_DIR) + "/orvane-desktop.so")}) {
    const Shell::Result dynamic = Shell::run(tool("readelf"), {"--wide", "--dynamic", binary}, 30);
    ASSERT_EQ(dynamic.code, 0) << dynamic.err;
    const Shell::Result headers = Shell::run(tool("readelf"), {"--wide", "--program-headers", binary}, 30);
    const Shell::Result symbols = Shell::run(tool("readelf"), {"--wide", "--dyn-syms", binary}, 30);
    const Shell::Result strings = Shell::run(tool("strings"), {"-n", "8", binary}, 60);
    if (ORVANE_HARDENED) {
      EXPECT_TRUE(std::regex_search(dynamic.out, std::regex(R"(\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b)")))
          << binary << " is not bound at once (-z now):\n" << dynamic.out;
      EXPECT_NE(headers.out.find("GNU_RELRO"), std::string::npos) << binary << " has no read-only relocations";
      EXPECT_NE(symbols.out.find("__stack_chk_fail"), std::string::npos) << binary << " has no stack protector";
    }
    if (ORVANE_FORTIFIED) {
      EXPECT_TRUE(std::regex_search(symbols.out, std::regex(R"(\b__\w+_chk\b)")))
          << binary << " calls no fortified function (_FORTIFY_SOURCE)";
    }
    EXPECT_EQ(strings.out.find("orvane.example"), std::string::npos) << binary;
  }
}

// The manual page is the usage set in roff: every command the program knows has its entry.
TEST_F(InstalledTree, TheManualPageNamesEveryCommand) {
  const Shell::Result page = Shell::run(tool("gzip"), {"-dc", prefix / "share/man/man1/orvane.1.gz"}, 30);
  ASSERT_EQ(page.code, 0) << page.err;
  EXPECT_NE(page.out.find(".SH NAME\norvane \\- "), std::string::npos) << page.out;
  const Shell::Result help = Shell::run(program(), {"help", "--json"}, 30);
  ASSERT_EQ(help.code, 0) << help.err;
  const nlohmann::json known = nlohmann::json::parse(help.out);
  ASSERT_FALSE(known["commands"].empty());
  for (const std::string word : known["commands"]) {
    if (word.front() == '-') continue;  // --help and -h stand for help
    EXPECT_TRUE(std::regex_search(page.out, std::regex("\n\\.B " + word + "( |\n)"))) << word << " in\n" << page.out;
  }
}

// The menu entry, started by GLib's launcher as a desktop starts it, on an X server: the program
// found on PATH is the installed one, its face comes from the installed tree, and its window's
// class is the one the entry names so a dock puts the window under the entry.
TEST_F(InstalledTree, TheMenuEntryOpensTheInstalledApplication) {
  Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb (package xvfb) is needed to open the window";
  const std::string path = prefix / "bin" + ":" + std::string(std::getenv("PATH"));
  // The application outlives gio; its output goes to a file so it holds no pipe of this run open.
  const std::string log = home / "launch.log";
  Shell::Result launch = runWith("/bin/sh", {"-c", R"(exec "$0" launch "$1" >"$2" 2>&1)", tool("gio"), entry(), log},
                                 {{"DISPLAY", server.display()}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""},
                                  {"PATH", path}, {"ORVANE_DEMO", "1"}, {"ORVANE_PANE", "overview"}});
  ASSERT_EQ(launch.code, 0) << readFile(log);

  // The main window is at least its minimum width; Qt's helper windows are a few pixels wide.
  std::optional<Window> main;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!main && std::chrono::steady_clock::now() < deadline) {
    for (const Window& window : classedWindows(server.display()))
      if (window.width >= 920) main = window;
    if (!main) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(main.has_value()) << "no application window appeared: " << readFile(log);
  EXPECT_EQ(main->className, entryValue(entry(), "StartupWMClass"));

  const Shell::Result property = Shell::run(tool("xprop"), {"-display", server.display(), "-id", main->id, "_NET_WM_PID"}, 10);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(property.out, match, std::regex(R"(= (\d+))"))) << property.out;
  const pid_t pid = std::stoi(match[1]);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe"), fs::canonical(program()));
  const std::string maps = readFile("/proc/" + std::to_string(pid) + "/maps");
  EXPECT_NE(maps.find(fs::canonical(prefix.path()).string() + "/" + ORVANE_FACE_DIR + "/orvane-desktop.so"),
            std::string::npos);
  EXPECT_EQ(maps.find(builtFace()), std::string::npos);
  ::kill(pid, SIGTERM);
}
