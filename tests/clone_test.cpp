// The platform pieces under clone replacement: sharing ranges in place, volume detection,
// protected flags, open files and the grouping hash.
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
#include "platform/Hash128.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Fills the string with one byte per draw of a Mersenne Twister seeded with `seed`, keeping only
// the low byte of each draw; the same size and seed always give the same bytes, so two files
// written from one call's result are twins.
std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Asks the shell to resolve the name with `command -v`, output discarded; `std::system` returns 0
// only when that lookup succeeded, so a missing tool or a failed shell reads as false.
bool hasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Writes each digest byte as two lowercase hex digits, high nibble first, in the digest's own byte
// order: a byte 0x3f becomes "3f".
std::string hex(const platform::Digest& digest) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) text += {digits[byte >> 4], digits[byte & 15]};
  return text;
}

// Builds the device and inode pair the open-file snapshot is keyed by; the status is dereferenced
// unchecked, so the path must exist when this is called.
OpenFiles::Key keyOf(const std::string& path) {
  auto status = platform::fileStatus(path);
  return {status->dev, status->ino};
}

}  // namespace

// The kernel shares equal ranges in place and refuses different ones.
TEST(ShareRange, SharesEqualBytesInPlaceAndNothingElse) {
  ReflinkVolume volume;
  if (!volume.available()) GTEST_SKIP() << volume.why();
  const std::string contents = randomBytes(300001, 1);  // the last block is only partly used
  std::string different = contents;
  // Flipping one bit of the last byte makes the files differ only inside the partly used final
  // block, so a refusal proves the comparison reached the very end.
  different.back() ^= 1;
  writeFile(volume / "keep", contents);
  writeFile(volume / "same", contents);
  writeFile(volume / "different", different);
  auto keep = platform::openForReading(volume / "keep");
  // The inode is taken before sharing so the test can show the copy was shared in place rather
  // than replaced by a new file under its name.
  const auto inodeBefore = platform::fileStatus(volume / "same")->ino;

  auto same = platform::openForReading(volume / "same");  // read-only: the caller owns it
  auto shared = platform::shareRange(keep.get(), same.get(), 0, static_cast<std::int64_t>(contents.size()));
  EXPECT_EQ(shared.outcome, platform::SharedRange::Outcome::same) << platform::errorText(shared.error);
  EXPECT_EQ(shared.bytes, static_cast<std::int64_t>(contents.size()));
  EXPECT_TRUE(sharesExtents(volume / "same"));
  EXPECT_EQ(platform::fileStatus(volume / "same")->ino, inodeBefore);
  EXPECT_EQ(readFile(volume / "same"), contents);

  auto other = platform::openForReading(volume / "different");
  auto refused = platform::shareRange(keep.get(), other.get(), 0, static_cast<std::int64_t>(contents.size()));
  EXPECT_EQ(refused.outcome, platform::SharedRange::Outcome::differs);
  EXPECT_FALSE(sharesExtents(volume / "different"));
  EXPECT_EQ(readFile(volume / "different"), different);
  EXPECT_TRUE(platform::volumeCanClone(volume.path()));

  // Several destinations in one call: each gets its own outcome, in order.
  writeFile(volume / "second", contents);
  writeFile(volume / "third", contents);
  auto second = platform::openForReading(volume / "second"), third = platform::openForReading(volume / "third");
  // The differing file sits between two equal ones, so a refusal in the middle must not spill into
  // the outcomes of its neighbours.
  auto outcomes = platform::shareRange(keep.get(), {second.get(), other.get(), third.get()}, 0,
                                       static_cast<std::int64_t>(contents.size()));
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].outcome, platform::SharedRange::Outcome::same);
  EXPECT_EQ(outcomes[1].outcome, platform::SharedRange::Outcome::differs);
  EXPECT_EQ(outcomes[2].outcome, platform::SharedRange::Outcome::same);
  EXPECT_EQ(outcomes[2].bytes, static_cast<std::int64_t>(contents.size()));
  for (const char* name : {"second", "third"}) {
    EXPECT_TRUE(sharesExtents(volume / name)) << name;
    EXPECT_EQ(readFile(volume / name), contents) << name;
  }
  EXPECT_EQ(readFile(volume / "different"), different);
}

TEST(ShareRange, OnAVolumeWithoutClonesSaysSo) {
  TempDir dir;  // the temporary folder lives on a file system without reflink here
  if (platform::volumeCanClone(dir.path())) GTEST_SKIP() << "the temporary folder's volume can clone";
  const std::string contents = randomBytes(50000, 3);
  writeFile(dir / "keep", contents);
  writeFile(dir / "copy", contents);
  auto keep = platform::openForReading(dir / "keep");
  auto copy = platform::openForReading(dir / "copy");
  auto result = platform::shareRange(keep.get(), copy.get(), 0, 50000);
  EXPECT_EQ(result.outcome, platform::SharedRange::Outcome::failed);
  EXPECT_TRUE(platform::isCloneUnsupported(result.error)) << platform::errorText(result.error);
}

TEST(CloneFile, XfsWithoutReflinkCannotClone) {
  if (geteuid() != 0 || !hasTool("mkfs.xfs")) GTEST_SKIP() << "needs root and mkfs.xfs to mount an XFS image";
  TempDir dir("orvane-xfs-plain");
  // `reflink=0` makes the image's XFS unable to clone, whatever the kernel supports.
  sh("truncate -s 320M '" + (dir / "img") + "' && mkfs.xfs -q -m reflink=0 '" + (dir / "img") + "' && mkdir '" +
     (dir / "mnt") + "'");
  if (std::system(("mount -o loop '" + (dir / "img") + "' '" + (dir / "mnt") + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "this machine can't loop-mount an XFS image";
  // The answer is kept before unmounting so the image is unmounted whatever it was.
  bool canClone = platform::volumeCanClone(dir / "mnt");
  EXPECT_EQ(std::system(("umount '" + (dir / "mnt") + "'").c_str()), 0);
  EXPECT_FALSE(canClone);
  // A path that does not exist answers false rather than failing.
  EXPECT_FALSE(platform::volumeCanClone(dir / "missing"));
}

TEST(FileStatus, ImmutableAndAppendOnlyAreProtected) {
  if (!hasTool("chattr")) GTEST_SKIP() << "chattr is not installed";
  TempDir dir;
  // The empty flag is the unflagged baseline; `+d` is set to show that a flag other than immutable
  // or append-only does not count as protected.
  for (const char* flag : {"", "+i", "+a", "+d"}) {
    const std::string path = dir / (std::string("file") + flag);
    writeFile(path, "data");
    if (*flag) sh(std::string("chattr ") + flag + " '" + path + "'");
    bool expected = std::string(flag) == "+i" || std::string(flag) == "+a";
    auto status = platform::fileStatus(path);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->isProtected, expected) << flag;
    auto handle = platform::openForReading(path);
    // The same answer must come from the flags read through an open handle as from the path's
    // status.
    EXPECT_EQ(platform::hasProtectedFlags(*platform::fileFlags(handle.get())), expected) << flag;
  }
}

TEST(FileStatus, DoesNotFollowAFinalLinkUnlessAsked) {
  TempDir dir;
  writeFile(dir / "file", "12345");
  ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
  // `fileStatus` describes the link itself, while `followedStatus` resolves it to the five-byte
  // file.
  EXPECT_FALSE(platform::fileStatus(dir / "link")->isRegular());
  EXPECT_TRUE(platform::followedStatus(dir / "link")->isRegular());
  EXPECT_EQ(platform::followedStatus(dir / "link")->size, 5);
  EXPECT_FALSE(platform::fileStatus(dir / "missing"));
}

TEST(OpenFiles, SeesOtherProcessesButNotThisOne) {
  TempDir dir;
  writeFile(dir / "held", "x");
  writeFile(dir / "mine", "y");
  {
    // The file is held open by another process for this block's lifetime.
    HeldOpen held(dir / "held");
    auto mine = platform::openForReading(dir / "mine");  // opened after the other process started: only this one has it
    auto keys = OpenFiles::snapshot();
    EXPECT_TRUE(keys.count(keyOf(dir / "held")));
    // The snapshot leaves out this process's own descriptors, so a file only this process holds is
    // absent.
    EXPECT_FALSE(keys.count(keyOf(dir / "mine")));
  }
  // Once the holder is gone, a fresh snapshot no longer lists the file.
  EXPECT_FALSE(OpenFiles::snapshot().count(keyOf(dir / "held")));
}

TEST(OpenFiles, RecentReusesAYoungSnapshotOnly) {
  TempDir dir;
  writeFile(dir / "held", "x");
  OpenFiles::recent(0);  // a fresh snapshot without the file
  HeldOpen held(dir / "held");
  // A maximum age of 3600 seconds reuses the snapshot taken before the file was held, so the file
  // is absent; an age of 0 forces a new one that sees it.
  EXPECT_FALSE(OpenFiles::recent(3600).count(keyOf(dir / "held")));
  EXPECT_TRUE(OpenFiles::recent(0).count(keyOf(dir / "held")));
}

// The scan finishes a file's head digest and goes on hashing the rest with the same state: the
// digest it then finishes must be the one-shot digest of the whole file.
TEST(Hash128, HeadDigestLeavesTheStateRunning) {
  const std::string whole = randomBytes(200000, 4);
  platform::Hash128 head;
  // The first 65536 bytes stand as the file's head.
  head.update(whole.data(), 65536);
  const auto headDigest = head.finish();
  // The copy is taken after `finish`, so it proves finishing left the state intact and a copy
  // carries that state.
  platform::Hash128 copied(head);
  head.update(whole.data() + 65536, whole.size() - 65536);
  platform::Hash128 once;
  once.update(whole.data(), whole.size());
  EXPECT_EQ(head.finish(), once.finish());
  // The head's digest must differ from the whole file's, or the test above could pass by finishing
  // the same state twice.
  EXPECT_NE(headDigest, once.finish());
  EXPECT_EQ(copied.finish(), headDigest) << "a copy keeps the state it was made from";

  std::string other = whole;
  // A single flipped bit at the very end must change the digest.
  other.back() ^= 1;
  platform::Hash128 changed;
  changed.update(other.data(), other.size());
  EXPECT_NE(changed.finish(), once.finish());
  // XXH3-128 of "abc", canonical (big-endian) form.
  platform::Hash128 abc;
  abc.update("abc", 3);
  EXPECT_EQ(hex(abc.finish()), "06b05ab6733a618578af5f94892f3950");
}
