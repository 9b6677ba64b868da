// The platform pieces under clone replacement: cloning into a new file, volume detection,
// protected flags, extended attributes, open files and SHA-256.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "fixtures/Fixtures.h"
#include "fixtures/HeldOpen.h"
#include "fixtures/ReflinkVolume.h"
#include "platform/Clone.h"
#include "platform/OpenFiles.h"
#include "platform/Sha256.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(random());
  return bytes;
}

bool hasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string hex(const platform::Digest& digest) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) text += {digits[byte >> 4], digits[byte & 15]};
  return text;
}

OpenFiles::Key keyOf(const std::string& path) {
  auto status = platform::fileStatus(path);
  return {status->dev, status->ino};
}

}  // namespace

TEST(CloneFile, ClonesEveryBlockIntoANewPrivateFile) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const std::string contents = randomBytes(300000, 1);
  writeFile(volume / "keep", contents);
  sh("sync");

  auto made = platform::cloneToNewFile(volume / "keep", volume / "clone");
  ASSERT_TRUE(made.file) << platform::errorText(made.error);
  EXPECT_EQ(readFile(volume / "clone"), contents);
  EXPECT_TRUE(sharesExtents(volume / "clone"));
  auto status = platform::fileStatus(volume / "clone");
  EXPECT_EQ(status->mode & 07777, 0600u);
  EXPECT_TRUE(platform::volumeCanClone(volume.path()));
}

TEST(CloneFile, NeverOpensAnExistingPathOrLink) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  writeFile(volume / "keep", randomBytes(50000, 2));
  writeFile(volume / "existing", "precious");
  writeFile(volume / "target", "also precious");
  ASSERT_EQ(::symlink((volume / "target").c_str(), (volume / "link").c_str()), 0);

  for (const char* name : {"existing", "link"}) {
    auto made = platform::cloneToNewFile(volume / "keep", volume / name);
    EXPECT_FALSE(made.file) << name;
    EXPECT_EQ(made.error, EEXIST) << name;
  }
  EXPECT_EQ(readFile(volume / "existing"), "precious");
  EXPECT_EQ(readFile(volume / "target"), "also precious");
}

TEST(CloneFile, OnAVolumeWithoutClonesLeavesNothingBehind) {
  TempDir dir;  // the temporary folder lives on a file system without reflink here
  if (platform::volumeCanClone(dir.path())) GTEST_SKIP() << "the temporary folder's volume can clone";
  writeFile(dir / "keep", randomBytes(50000, 3));

  auto made = platform::cloneToNewFile(dir / "keep", dir / "clone");
  EXPECT_FALSE(made.file);
  EXPECT_TRUE(platform::isCloneUnsupported(made.error)) << platform::errorText(made.error);
  EXPECT_FALSE(exists(dir / "clone"));
}

TEST(CloneFile, XfsWithoutReflinkCannotClone) {
  if (geteuid() != 0 || !hasTool("mkfs.xfs")) GTEST_SKIP() << "needs root and mkfs.xfs to mount an XFS image";
  TempDir dir("orvane-xfs-plain");
  sh("truncate -s 320M '" + (dir / "img") + "' && mkfs.xfs -q -m reflink=0 '" + (dir / "img") + "' && mkdir '" +
     (dir / "mnt") + "'");
  if (std::system(("mount -o loop '" + (dir / "img") + "' '" + (dir / "mnt") + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "this machine can't loop-mount an XFS image";
  bool canClone = platform::volumeCanClone(dir / "mnt");
  std::system(("umount '" + (dir / "mnt") + "'").c_str());
  EXPECT_FALSE(canClone);
  EXPECT_FALSE(platform::volumeCanClone(dir / "missing"));
}

TEST(FileStatus, ImmutableAndAppendOnlyAreProtected) {
  if (!hasTool("chattr")) GTEST_SKIP() << "chattr is not installed";
  TempDir dir;
  for (const char* flag : {"", "+i", "+a", "+d"}) {
    const std::string path = dir / (std::string("file") + flag);
    writeFile(path, "data");
    if (*flag) sh(std::string("chattr ") + flag + " '" + path + "'");
    bool expected = std::string(flag) == "+i" || std::string(flag) == "+a";
    auto status = platform::fileStatus(path);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->isProtected, expected) << flag;
    auto handle = platform::openForReading(path);
    EXPECT_EQ(platform::hasProtectedFlags(*platform::fileFlags(handle.get())), expected) << flag;
  }
}

TEST(FileStatus, DoesNotFollowAFinalLinkUnlessAsked) {
  TempDir dir;
  writeFile(dir / "file", "12345");
  ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
  EXPECT_FALSE(platform::fileStatus(dir / "link")->isRegular());
  EXPECT_TRUE(platform::followedStatus(dir / "link")->isRegular());
  EXPECT_EQ(platform::followedStatus(dir / "link")->size, 5);
  EXPECT_FALSE(platform::fileStatus(dir / "missing"));
}

TEST(ExtendedAttributes, ListReadWriteAndTheAccessAcl) {
  if (!hasTool("setfacl")) GTEST_SKIP() << "setfacl is not installed (package acl)";
  TempDir dir;
  writeFile(dir / "file", "data");
  auto file = platform::openForReading(dir / "file");
  EXPECT_EQ(*platform::accessAcl(file.get()), "");

  ASSERT_TRUE(platform::setXattr(file.get(), "user.note", std::string("a\0b", 3)));
  EXPECT_EQ(*platform::xattrValue(file.get(), "user.note"), std::string("a\0b", 3));
  sh("setfacl -m u:65534:r '" + (dir / "file") + "'");
  auto names = *platform::xattrNames(file.get());
  EXPECT_NE(std::find(names.begin(), names.end(), "user.note"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), platform::kAccessAclName), names.end());
  EXPECT_FALSE(platform::accessAcl(file.get())->empty());

  EXPECT_TRUE(platform::removeXattr(file.get(), "user.note"));
  EXPECT_TRUE(platform::removeXattr(file.get(), "user.note"));  // already gone counts as done
  EXPECT_FALSE(platform::xattrValue(file.get(), "user.note"));
}

TEST(DiscardFile, RemovesEvenAnImmutableFile) {
  if (!hasTool("chattr")) GTEST_SKIP() << "chattr is not installed";
  TempDir dir;
  writeFile(dir / ".orvane-clone-x", "data");
  sh("chattr +i '" + (dir / ".orvane-clone-x") + "'");
  platform::discardFile(dir / ".orvane-clone-x");
  EXPECT_FALSE(exists(dir / ".orvane-clone-x"));
  platform::discardFile(dir / "never-there");  // no complaint
}

TEST(OpenFiles, SeesOtherProcessesButNotThisOne) {
  TempDir dir;
  writeFile(dir / "held", "x");
  writeFile(dir / "mine", "y");
  {
    HeldOpen held(dir / "held");
    auto mine = platform::openForReading(dir / "mine");  // after the fork, so only this process has it
    auto keys = OpenFiles::snapshot();
    EXPECT_TRUE(keys.count(keyOf(dir / "held")));
    EXPECT_FALSE(keys.count(keyOf(dir / "mine")));
  }
  EXPECT_FALSE(OpenFiles::snapshot().count(keyOf(dir / "held")));
}

TEST(OpenFiles, RecentReusesAYoungSnapshotOnly) {
  TempDir dir;
  writeFile(dir / "held", "x");
  OpenFiles::recent(0);  // a fresh snapshot without the file
  HeldOpen held(dir / "held");
  EXPECT_FALSE(OpenFiles::recent(3600).count(keyOf(dir / "held")));
  EXPECT_TRUE(OpenFiles::recent(0).count(keyOf(dir / "held")));
}

TEST(Sha256, KnownDigestAndContinuedState) {
  platform::Sha256 hasher;
  hasher.update("abc", 3);
  EXPECT_EQ(hex(hasher.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  const std::string whole = randomBytes(200000, 4);
  platform::Sha256 head;
  head.update(whole.data(), 65536);
  auto headDigest = head.finish();  // finishing leaves the state running
  head.update(whole.data() + 65536, whole.size() - 65536);
  platform::Sha256 once;
  once.update(whole.data(), whole.size());
  EXPECT_EQ(head.finish(), once.finish());
  EXPECT_NE(headDigest, once.finish());
  EXPECT_EQ(hex(platform::Sha256().finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}
