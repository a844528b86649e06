// The screensavers' wine prefix, apart from wine: what its state file
// says, when wine has changed, what a saver says it cannot play, who uses
// the prefix, and the removal that must never follow a link out of it (a
// prefix links to "/"). The prefix made and booted by the real wine is the
// desktop tests' (Desktop.first-wine, Desktop.without-wine32).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "programs/common/wine_prefix.h"
#include "support.h"

namespace {

// lstat looks at the entry itself, so a link counts as existing even when its target is gone. With
// stat, a dangling link left where the prefix was would pass as removed.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Builds a prefix with real folders, files and five links, then removes it and looks at both
// sides: the prefix has to be gone and what the links pointed to has to be there still. RemoveTree
// returns 1 for success, also when there was nothing to remove.
TEST(WinePrefix, RemovalNeverFollowsALink) {
  ScratchDir dir;
  std::string outside = dir / "outside";
  mkdir(outside.c_str(), 0755);
  WriteText(outside + "/keep.txt", "the user's own file\n");
  std::string prefix = dir / "wine";
  // mkdir makes one level at a time, so parents come before their children; the empty name makes
  // the prefix folder itself.
  for (const char* folder : {"", "/dosdevices", "/drive_c", "/drive_c/windows", "/drive_c/windows/system32"}) {
    mkdir((prefix + folder).c_str(), 0755);
  }
  WriteText(prefix + "/system.reg", "registry\n");
  WriteText(prefix + "/drive_c/windows/system32/kernel32.dll", "MZ");
  ASSERT_EQ(symlink("/", (prefix + "/dosdevices/z:").c_str()), 0);
  ASSERT_EQ(symlink("../drive_c", (prefix + "/dosdevices/c:").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (prefix + "/drive_c/linked").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (prefix + "/drive_c/file-link").c_str()), 0);
  // A link to nothing must still be unlinked: a removal that asked for the target's kind first
  // would fail here and leave the prefix behind.
  ASSERT_EQ(symlink("nowhere", (prefix + "/dangling").c_str()), 0);
  std::string error;
  EXPECT_EQ(RemoveTree(prefix, &error), 1) << error;
  EXPECT_FALSE(Exists(prefix));
  EXPECT_TRUE(Exists(outside + "/keep.txt"));
  // Reachable from the prefix through dosdevices/z:, so it stands for the real root that a
  // followed link would have emptied.
  EXPECT_TRUE(Exists("/etc/passwd"));
  EXPECT_EQ(RemoveTree(prefix, &error), 1) << "a prefix that is not there is gone";
  // A link where the prefix should be is removed as a link.
  ASSERT_EQ(symlink(outside.c_str(), prefix.c_str()), 0);
  EXPECT_EQ(RemoveTree(prefix, &error), 1) << error;
  EXPECT_FALSE(Exists(prefix));
  EXPECT_TRUE(Exists(outside + "/keep.txt"));
}

TEST(WinePrefix, TheStateFileAndWhatTheSaverSays) {
  ScratchDir dir;
  struct Case {
    const char* Text;
    bool Ready, Runs32, Runs64;
  };
  // Ready needs version 1 and a wine named; Runs may be empty, which is a finished prefix that
  // runs neither kind. The first row differs in MadeBy and CheckedWith and is ready all the same.
  const Case cases[] = {
      {"Lumivert-Wine-Prefix=1\nMadeBy=a\nCheckedWith=b\nRuns=32 64\n", true, true, true},
      {"Lumivert-Wine-Prefix=1\n# comment\nMadeBy=a\nCheckedWith=a\nRuns=64\n", true, false, true},
      {"Lumivert-Wine-Prefix=1\nMadeBy=a\nCheckedWith=a\nRuns=\n", true, false, false},
      {"Lumivert-Wine-Prefix=1\nRuns=32 64\n", false, true, true},  // no wine named: incomplete
      {"Lumivert-Wine-Prefix=2\nMadeBy=a\nCheckedWith=a\nRuns=32\n", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    WriteText(dir / ".lumivert-prefix", c.Text);
    WinePrefixState s = ReadWinePrefixState(dir.Path());
    EXPECT_EQ(s.Ready, c.Ready) << c.Text;
    // The Runs columns of rows that are not ready are not compared, so the "true, true" of the
    // fourth row claims nothing.
    if (!c.Ready) continue;
    EXPECT_EQ(s.Runs32, c.Runs32) << c.Text;
    EXPECT_EQ(s.Runs64, c.Runs64) << c.Text;
  }
  // Row 1 was checked with "a" and runs only 64-bit programs. That gives one current and two
  // outdated fingerprints below, and a 32-bit program that has to be turned down while the 64-bit
  // one gets an empty text.
  WriteText(dir / ".lumivert-prefix", cases[1].Text);
  WinePrefixState s = ReadWinePrefixState(dir.Path());
  EXPECT_TRUE(WinePrefixCurrent(s, "a"));
  EXPECT_FALSE(WinePrefixCurrent(s, "b"));
  EXPECT_FALSE(WinePrefixCurrent(s, "")) << "wine is not installed";

  // For the third program the enum says only Other, yet the message must name ARM64.
  WindowsProgram pe32{WindowsMachine::I386, 0x14C}, pe64{WindowsMachine::Amd64, 0x8664}, arm{WindowsMachine::Other, 0xAA64};
  EXPECT_NE(WineCannotRun(s, pe32).find(Wine32Commands), std::string::npos);
  EXPECT_NE(WineCannotRun(s, pe32).find("32-bit"), std::string::npos);
  EXPECT_EQ(WineCannotRun(s, pe64), "");
  EXPECT_NE(WineCannotRun(s, arm).find("ARM64"), std::string::npos);
  EXPECT_NE(WineMissingText(pe32).find("wine32:i386"), std::string::npos);
  EXPECT_EQ(WineMissingText(pe64).find("i386"), std::string::npos);
}

TEST(WinePrefix, TheFingerprintChangesWithWinesHalves) {
  ScratchDir dir;
  for (const char* folder : {"/bin", "/lib", "/lib/wine", "/lib/x86_64-linux-gnu"}) mkdir((dir.Path() + folder).c_str(), 0755);
  WriteText(dir / "bin/wine", "#!/bin/sh\n");
  chmod((dir / "bin/wine").c_str(), 0755);
  WriteText(dir / "lib/wine/wine64", "64-bit loader");
  std::vector<std::string> runner = {dir / "bin/wine"};
  std::string alone = WineFingerprint(runner);
  EXPECT_FALSE(alone.empty());
  EXPECT_EQ(WineFingerprint(runner), alone) << "nothing changed";
  // The env command and its variable in front of the same wine do not change the fingerprint;
  // otherwise a mere debug setting would make the prefix look outdated.
  EXPECT_EQ(WineFingerprint({"env", "WINEDEBUG=-all", dir / "bin/wine"}), alone);
  // wine32 installed: its loader, then its libraries.
  WriteText(dir / "lib/wine/wine", "32-bit loader");
  // Kept as the new base, so that the last comparison shows the effect of the i386 folder alone
  // and not of the loader again.
  std::string loader = WineFingerprint(runner);
  EXPECT_NE(loader, alone);
  mkdir((dir / "lib/i386-linux-gnu").c_str(), 0755);
  mkdir((dir / "lib/i386-linux-gnu/wine").c_str(), 0755);
  EXPECT_NE(WineFingerprint(runner), loader);
  // An empty result means no wine, the value that WinePrefixCurrent refuses in the test above.
  EXPECT_EQ(WineFingerprint({dir / "bin/no-such-wine"}), "");
}

TEST(WinePrefix, TheLastSaverThatUsesItRemovesIt) {
  ScratchDir dir;
  std::string prefix = dir / "lumivert/wine";
  mkdir((dir / "lumivert").c_str(), 0755);
  mkdir(prefix.c_str(), 0700);
  WriteText(prefix + "/system.reg", "registry\n");
  std::string error;
  // A registers twice but is released once below. Were it listed twice, the second entry would
  // still count as an installed user and B's release would keep the prefix.
  for (const char* saver : {"/savers/A", "/savers/B", "/savers/A", "/savers/gone"}) {
    EXPECT_EQ(AddWinePrefixUser(prefix, saver, &error), 1) << error;
  }
  auto installed = [](const std::string& folder) { return folder != "/savers/gone"; };
  // Starts as true, so the check for false after the first release shows that the call itself
  // wrote it.
  bool removed = true;
  EXPECT_EQ(ReleaseWinePrefix(prefix, "/savers/A", installed, &removed, &error), 1) << error;
  EXPECT_FALSE(removed);
  EXPECT_TRUE(Exists(prefix + "/system.reg")) << "B still uses it";
  // B is the last one still installed: "gone" lost its saver by hand.
  EXPECT_EQ(ReleaseWinePrefix(prefix, "/savers/B", installed, &removed, &error), 1) << error;
  EXPECT_TRUE(removed);
  EXPECT_FALSE(Exists(prefix));
  // The list of users and the lock lie beside the prefix, not in it, so removing the prefix's tree
  // does not take them along; the release has to do it.
  EXPECT_FALSE(Exists(dir / "lumivert/.wine-users"));
  EXPECT_FALSE(Exists(dir / "lumivert/.wine.lock"));
  EXPECT_TRUE(Exists(dir / "lumivert")) << "the folder is the installer's to remove";
  EXPECT_EQ(ReleaseWinePrefix(prefix, "/savers/B", installed, &removed, &error), 1) << "nothing left to do";
}

}  // namespace
