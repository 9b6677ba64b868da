#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/LoginItem.h"
#include "core/Shell.h"
#include "entry/Launch.h"
#include "fixtures/Fixtures.h"
#include "support/QtApp.h"

using namespace orvane;
using namespace orvane::testing;

TEST(LoginItemExec, QuotedAsDesktopEntriesAreRead) {
  const struct {
    std::vector<std::string> argv;
    std::optional<std::string> exec;
  } cases[] = {
      {{"/usr/bin/orvane", "--login"}, "/usr/bin/orvane --login"},
      {{"/opt/My Apps/orvane"}, R"("/opt/My Apps/orvane")"},
      // The quote is escaped for the Exec rule, then its backslash for the string rule.
      {{R"(/opt/a "b"/orvane)"}, R"("/opt/a \\"b\\"/orvane")"},
      {{"/opt/$HOME/orvane"}, R"("/opt/\\$HOME/orvane")"},
      {{"/opt/back`tick`"}, R"("/opt/back\\`tick\\`")"},
      {{R"(/opt/a\b)"}, R"("/opt/a\\\\b")"},
      {{"/opt/it's"}, R"("/opt/it's")"},
      {{"/opt/100%/orvane"}, "/opt/100%%/orvane"},
      {{"/opt/100% sure"}, R"("/opt/100%% sure")"},
      {{"/opt/tab\there"}, R"("/opt/tab\there")"},
      {{""}, R"("")"},
      {{"/opt/ünïcode/orvane"}, "/opt/ünïcode/orvane"},
      {{"/opt/bell\x07"}, std::nullopt},
      {{"/opt/\xff\xfe"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LoginItem::execLine(c.argv), c.exec) << c.argv.front();
}

namespace {

struct LoginEntry : ::testing::Test {
  FixtureHome home;
  TempDir programs;
  TempDir output;
};

}  // namespace

// The entry for a program whose folder has a space and a quote in its name: written whole under
// the XDG config folder, read back by GLib's own launcher exactly as the program and the login
// argument, and removed again.
TEST_F(LoginEntry, WrittenLaunchedAndRemoved) {
  const std::string folder = programs / "My \"Apps\" $HOME";
  makeDirs(folder);
  const std::string record = output / "argv";
  const std::string program = fakeTool(folder, "orvane", "printf '%s\\n' \"$0\" \"$@\" > '" + record + "'");
  EXPECT_FALSE(LoginItem::enabled());

  EXPECT_EQ(LoginItem::set(true, program), std::nullopt);
  const std::string entry = home / ".config/autostart/example.orvane.Orvane.desktop";
  EXPECT_EQ(LoginItem::entryPath(), entry);
  EXPECT_TRUE(LoginItem::enabled());
  const std::string text = readFile(entry);
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=Orvane\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=example.orvane.Orvane\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=\"" + programs.path() + "/My \\\\\"Apps\\\\\" \\\\$HOME/orvane\" --login\n"), std::string::npos)
      << text;
  // TryExec is a plain string: the path as it is, for the session to skip the entry once it's gone.
  EXPECT_NE(text.find("\nTryExec=" + program + "\n"), std::string::npos) << text;

  const auto gio = Shell::which("gio");
  if (gio) {
    auto launched = Shell::run(*gio, {"launch", entry}, 30);
    EXPECT_EQ(launched.code, 0) << launched.err;
    // The launcher starts the program and returns; the program writes its arguments when it runs.
    const std::string expected = program + "\n" + std::string(Launch::loginArgument) + "\n";
    EXPECT_TRUE(processEventsUntil([&] { return readFile(record) == expected; })) << readFile(record);
  }

  EXPECT_EQ(LoginItem::set(false, program), std::nullopt);
  EXPECT_FALSE(exists(entry));
  EXPECT_EQ(LoginItem::set(false, program), std::nullopt) << "removing what is gone is no failure";
  // Writing and removing were checked; only the launch needs GLib's launcher.
  if (!gio) GTEST_SKIP() << "gio (libglib2.0-bin) isn't installed, so the entry wasn't launched as a desktop would";
}

// An entry an earlier version wrote, under either name, with the argument those versions passed:
// it counts as on, and saving the setting rewrites it with today's argument and TryExec.
TEST_F(LoginEntry, EarlierEntriesAreRewrittenWhenTheSettingIsSaved) {
  for (const std::string& earlier : {LoginItem::olderEntryPath(), LoginItem::entryPath()}) {
    writeFile(earlier, "[Desktop Entry]\nType=Application\nName=Orvane\nExec=/opt/old/orvane -AppleLaunchedAsLoginItem\n");
    EXPECT_TRUE(LoginItem::enabled()) << earlier;
    EXPECT_EQ(LoginItem::set(true, "/usr/bin/orvane"), std::nullopt) << earlier;
    const std::string text = readFile(LoginItem::entryPath());
    EXPECT_NE(text.find("\nTryExec=/usr/bin/orvane\nExec=/usr/bin/orvane --login\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("-Apple"), std::string::npos) << text;
    EXPECT_FALSE(exists(LoginItem::olderEntryPath())) << earlier;
  }
}

// The entry passes the desktop-entry validator for program paths that need the Exec line's quoting
// and the string escapes.
TEST_F(LoginEntry, TheEntryIsValidForAwkwardProgramPaths) {
  const auto validator = Shell::which("desktop-file-validate");
  if (!validator) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) isn't installed";
  for (const std::string program : {"/usr/bin/orvane", "/opt/My \"Apps\" $HOME/orvane", "/opt/100% sure/orvane",
                                    "/opt/a\\b/orvane", "/opt/tab\there/orvane", "/opt/it's (new)/orvane"}) {
    auto text = LoginItem::entryText(program);
    ASSERT_TRUE(text.has_value()) << program;
    const std::string entry = output / "orvane.desktop";
    writeFile(entry, *text);
    auto validated = Shell::run(*validator, {entry}, 30);
    EXPECT_EQ(validated.code, 0) << program << "\n" << validated.out << validated.err;
    EXPECT_EQ(validated.out + validated.err, "") << program;
  }
}

// A login item written by an earlier version under the older name keeps counting as on; turning
// the item on or off leaves no entry under that name, so the application never starts twice.
TEST_F(LoginEntry, TheOlderNameIsReadAndRetired) {
  const std::string older = home / ".config/autostart/orvane.desktop";
  EXPECT_EQ(LoginItem::olderEntryPath(), older);
  // The entry's TryExec names a program that is there, or the session would skip it.
  const std::string program = fakeTool(programs.path(), "orvane", "exit 0");
  for (bool on : {true, false}) {
    writeFile(older, "[Desktop Entry]\nType=Application\nName=Orvane\nExec=/opt/old/orvane -AppleLaunchedAsLoginItem\n");
    EXPECT_TRUE(LoginItem::enabled()) << on;
    EXPECT_EQ(LoginItem::set(on, program), std::nullopt) << on;
    EXPECT_FALSE(exists(older)) << on;
    EXPECT_EQ(exists(LoginItem::entryPath()), on);
    EXPECT_EQ(LoginItem::enabled(), on);
  }
}

TEST_F(LoginEntry, FailuresAreReportedNotThrown) {
  writeFile(home / ".config/autostart", "a file where the folder should be");
  auto error = LoginItem::set(true, "/usr/bin/orvane");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->why.find("autostart"), std::string::npos) << error->why;
  EXPECT_TRUE(LoginItem::set(true, "/opt/bell\x07").has_value());
}

// Whatever is planted where the entry goes (a link to the user's thesis as the entry, the autostart
// folder as a link to Documents, an autostart folder of another user's), turning the login item
// on is refused and writes nothing anywhere; turning it off never removes anything but a link in
// the entry's own place.
TEST(LoginEntryLinks, PlantedLinksAreRefusedNeverFollowed) {
  const std::string thesis = "chapter one";
  const struct {
    const char* what;
    std::function<void(const FixtureHome&)> plant;
    bool offRemovesTheLink;
  } cases[] = {
      {"the entry is a link to the thesis",
       [](const FixtureHome& home) {
         makeDirs(home / ".config/autostart");
         std::filesystem::create_symlink(home / "Documents/thesis.txt", LoginItem::entryPath());
       },
       true},
      {"the autostart folder is a link to Documents",
       [](const FixtureHome& home) {
         makeDirs(home / ".config");
         std::filesystem::create_directory_symlink(home / "Documents", home / ".config/autostart");
       },
       false},
      {"the autostart folder is another user's",
       [](const FixtureHome& home) {
         makeDirs(home / ".config/autostart");
         ASSERT_EQ(::chown((home / ".config/autostart").c_str(), 4242, 4242), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    FixtureHome home;
    // The user's own files under the entry's names, where a followed folder link would write.
    const std::string entryName = std::filesystem::path(LoginItem::entryPath()).filename();
    writeFile(home / "Documents/thesis.txt", thesis);
    writeFile(home / "Documents/orvane.desktop", "the user's own file");
    writeFile(home / ("Documents/" + entryName), "the user's own file");
    c.plant(home);

    auto error = LoginItem::set(true, "/usr/bin/orvane");
    EXPECT_TRUE(error.has_value()) << c.what;
    EXPECT_FALSE(LoginItem::enabled()) << c.what;
    EXPECT_EQ(readFile(home / "Documents/thesis.txt"), thesis) << c.what;
    EXPECT_EQ(readFile(home / "Documents/orvane.desktop"), "the user's own file") << c.what;
    EXPECT_EQ(readFile(home / ("Documents/" + entryName)), "the user's own file") << c.what;

    LoginItem::set(false, "/usr/bin/orvane");
    EXPECT_EQ(readFile(home / "Documents/thesis.txt"), thesis) << c.what;
    EXPECT_EQ(readFile(home / "Documents/orvane.desktop"), "the user's own file") << c.what;
    EXPECT_EQ(readFile(home / ("Documents/" + entryName)), "the user's own file") << c.what;
    if (c.offRemovesTheLink) {
      EXPECT_FALSE(std::filesystem::is_symlink(LoginItem::entryPath())) << c.what;
    }
  }
}

// An entry already there is replaced whole by a new file renamed over it, never rewritten in place,
// so a second name (a hard link) for the old entry keeps what it held.
TEST_F(LoginEntry, RewritingReplacesTheEntryWhole) {
  const std::string entry = LoginItem::entryPath();
  writeFile(entry, "[Desktop Entry]\nExec=old\n");
  std::filesystem::create_hard_link(entry, home / "kept");
  EXPECT_EQ(LoginItem::set(true, "/usr/bin/orvane"), std::nullopt);
  EXPECT_NE(readFile(entry).find("Exec=/usr/bin/orvane "), std::string::npos);
  EXPECT_EQ(readFile(home / "kept"), "[Desktop Entry]\nExec=old\n");
  struct stat st;
  ASSERT_EQ(::stat(entry.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  for (const auto& file : std::filesystem::directory_iterator(home / ".config/autostart"))
    EXPECT_EQ(file.path(), entry) << "no temporary file left behind";
}

// The box is on only for an entry the session starts: one it skips (hidden, turned off, its
// TryExec program moved away, no Exec at all) reads as off.
TEST_F(LoginEntry, OnOnlyForAnEntryTheSessionStarts) {
  const std::string program = fakeTool(programs.path(), "orvane", "exit 0");
  const std::string good = *LoginItem::entryText(program);
  const struct {
    const char* what;
    std::string text;
    bool starts;
  } cases[] = {
      {"as Orvane writes it", good, true},
      {"Hidden=true", good + "Hidden=true\n", false},
      {"X-GNOME-Autostart-enabled=false", "[Desktop Entry]\nExec=" + program + "\nX-GNOME-Autostart-enabled=false\n", false},
      {"a TryExec naming a moved program", "[Desktop Entry]\nTryExec=" + (programs / "moved") + "\nExec=x\n", false},
      {"a TryExec naming a folder", "[Desktop Entry]\nTryExec=" + programs.path() + "\nExec=x\n", false},
      {"a TryExec found on the search path", "[Desktop Entry]\nTryExec=sh\nExec=x\n", true},
      {"an empty file", "", false},
      {"no Exec", "[Desktop Entry]\nType=Application\nName=Orvane\n", false},
      {"Hidden in another group only", "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoginItem::startsAtLogin(c.text), c.starts) << c.what;
    writeFile(LoginItem::entryPath(), c.text);
    EXPECT_EQ(LoginItem::enabled(), c.starts) << c.what;
  }
}
