// Installing over an earlier installation is one step: every old file stays
// until all the new ones are in place, and a step that fails puts the old
// installation back exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/start/app.h"
#include "app_support.h"

namespace {

// Names, kinds, sizes, modes, inodes and contents of everything in a folder.
std::string Snapshot(const std::string& folder) {
  return RunCommand("cd " + Quote(folder) + " && find . -printf '%p %y %s %m %i\\n' | sort && " +
                    "find . -type f -exec md5sum {} + | sort")
      .Out;
}

struct ObstacleCase {
  const char* Name;
  // Puts the obstacle into the installed folder; false when this system
  // cannot make it.
  bool (*Make)(const std::string& target);
  void (*Remove)(const std::string& target);
  const char* Message;
};
void PrintTo(const ObstacleCase& c, std::ostream* os) { *os << c.Name; }

class Reinstall : public LumivertTest, public ::testing::WithParamInterface<ObstacleCase> {
 protected:
  void SetUp() override {
    LumivertTest::SetUp();
    target_ = dir / "target";
    // The earlier installation: no readme, no extra file.
    WriteAll(dir / "MOVIE.EXE", MakeProjector(300000, 1));
    ASSERT_TRUE(Build(""));
    CommandResult first = Install();
    ASSERT_EQ(first.Status, 0) << first.Err;
    // The new one: another projector, a readme and an extra file.
    WriteAll(dir / "MOVIE.EXE", MakeProjector(300000, 2));
    WriteText(dir / "notes.txt", "read me");
    WriteText(dir / "extra.dat", "extra");
    ASSERT_TRUE(Build("PostInstall=3\nReadMe=" + (dir / "notes.txt") + "\n", " -e " + (dir / "extra.dat")));
  }
  bool Build(const std::string& more, const std::string& options = "") {
    WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\n" + more);
    int code = Run("-a" + options);
    EXPECT_EQ(code, 0) << Err;
    return code == 0;
  }
  CommandResult Install() { return RunCommand(Quote(dir / "setup.exe") + " --yes --target " + Quote(target_)); }
  std::string target_;
};

TEST_F(Reinstall, ReplacesEveryFileAndLeavesNothingElse) {
  CommandResult second = Install();
  ASSERT_EQ(second.Status, 0) << second.Err;
  EXPECT_EQ(ReadAll(target_ + "/MOVIE.exe"), ReadAll(dir / "MOVIE.EXE"));
  // Besides the notes the install keeps of itself (.lumivert-manifest, ...).
  EXPECT_EQ(RunCommand("ls -A " + Quote(target_) + " | grep -v '^\\.lumivert-'").Out,
            "MOVIE.exe\nMOVIE.scr\nSETTING.bmp\nextra.dat\nkvst.dll\nnotes.txt\n");
}

TEST_P(Reinstall, ThatFailsHalfwayLeavesTheOldInstallationAsItWas) {
  const ObstacleCase& c = GetParam();
  if (!c.Make(target_)) GTEST_SKIP() << "this file system cannot make the obstacle";
  std::string before = Snapshot(target_);
  CommandResult second = Install();
  c.Remove(target_);
  EXPECT_EQ(second.Status, 1) << second.Out;
  EXPECT_NE(second.Err.find(c.Message), std::string::npos) << second.Err;
  EXPECT_EQ(Snapshot(target_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reinstall,
    ::testing::Values(
        // The readme's place is taken by a folder: the program, the library,
        // the projector and the picture have taken their names by then.
        ObstacleCase{"AFolderInTheWay", [](const std::string& folder) { return mkdir((folder + "/notes.txt").c_str(), 0755) == 0; },
                     [](const std::string&) {}, "notes.txt: Is a directory"},
        // The old projector cannot be replaced (nor linked): the program and
        // the library have taken their names by then.
        ObstacleCase{"AnImmutableFile",
                     [](const std::string& folder) {
                       return RunCommand("chattr +i " + Quote(folder + "/MOVIE.exe")).Status == 0;
                     },
                     [](const std::string& folder) { RunCommand("chattr -i " + Quote(folder + "/MOVIE.exe")); },
                     "MOVIE.exe: Operation not permitted"}),
    [](const ::testing::TestParamInfo<ObstacleCase>& p) { return std::string(p.param.Name); });

}  // namespace
