#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace orvane::testing {

// The stand-in for the desktop's settings portal (orvane_fake_portal), started with its words on
// the test's session bus once it owns the portal's name; gone with the object.
struct Portal {
  QProcess process;

  explicit Portal(const QStringList& words) {
    process.start(ORVANE_FAKE_PORTAL, words);
    EXPECT_TRUE(process.waitForStarted(10'000));
    EXPECT_TRUE(waitFor("ready")) << process.readAllStandardError().toStdString();
  }
  ~Portal() {
    process.closeWriteChannel();
    if (!process.waitForFinished(5'000)) process.kill();
    process.waitForFinished(5'000);
  }
  QByteArray readLine(int milliseconds = 10'000) {
    while (!process.canReadLine())
      if (!process.waitForReadyRead(milliseconds)) return {};
    return process.readLine().trimmed();
  }
  // Reads what the portal says until it says `line`; false when it stops first.
  bool waitFor(const QByteArray& line, int milliseconds = 10'000) {
    for (QByteArray said = readLine(milliseconds); !said.isEmpty(); said = readLine(milliseconds))
      if (said == line) return true;
    return false;
  }
  // Changes the value ("1", "0", or "other" for a setting of another namespace) and announces it.
  void change(const char* value) {
    process.write(QByteArray(value) + "\n");
    ASSERT_TRUE(waitFor("sent"));
  }
};

}  // namespace orvane::testing
