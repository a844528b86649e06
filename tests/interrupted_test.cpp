// An install that does not run to its end, or not alone: killed at any step
// of a reinstall, out of inodes before its manifest, or started twice at
// once into one folder. Each time the folder holds the earlier install or
// the new one whole, the next run of the installer (or of --uninstall)
// finishes or undoes what was left, and the uninstall gives the home back
// as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/start/app.h"
#include "app_support.h"
#include "programs/installer/linux/install_folder.h"
#include "programs/installer/linux/manifest.h"

namespace {

const char* const Settings =
    "mode:\t\trandom\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\n";

class Interrupted : public LumivertTest {
 protected:
  void SetUp() override {
    LumivertTest::SetUp();
    WriteAll(dir / "MOVIE.EXE", MakeProjector(200000, 1));
    ASSERT_TRUE(Build("setup-old.exe", "", ""));
    WriteAll(dir / "MOVIE.EXE", MakeProjector(200000, 2));
    WriteText(dir / "notes.txt", "read me");
    WriteText(dir / "extra.dat", "extra");
    ASSERT_TRUE(Build("setup.exe", "PostInstall=3\nReadMe=" + (dir / "notes.txt") + "\n", " -e " + (dir / "extra.dat")));
  }
  bool Build(const std::string& installer, const std::string& more, const std::string& options) {
    WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / installer) + "\n" + more);
    int code = Run("-a" + options);
    EXPECT_EQ(code, 0) << Err;
    return code == 0;
  }
  // A home with the user's xscreensaver settings and nothing else.
  void FreshHome() {
    RunCommand("rm -rf " + Quote(dir / "home") + " " + Quote(dir / "data"));
    mkdir((dir / "home").c_str(), 0755);
    WriteText(dir / "home/.xscreensaver", Settings);
    home_ = Tree();
  }
  std::string Env() {
    return "env -i HOME=" + Quote(dir / "home") + " XDG_DATA_HOME=" + Quote(dir / "data") + " PATH=/usr/bin:/bin ";
  }
  CommandResult Installer(const std::string& program, const std::string& options, const std::string& before = "") {
    return RunCommand(Env() + before + " " + Quote(dir / program) + " " + options);
  }
  std::string Parent() { return dir / "data/lumivert/screensavers"; }
  std::string Folder() { return Parent() + "/MOVIE"; }
  // Names, kinds, modes, the files' sizes and contents in the install
  // folder; the journal of a swap, which the next run removes, aside (a
  // folder's own size counts its entries on some file systems, so it is
  // left out).
  std::string State() {
    return RunCommand("cd " + Quote(Folder()) + " 2>/dev/null && find . ! -name " + StagingJournalName +
                      " \\( -type f -printf '%p %y %s %m\\n' -o -printf '%p %y %m\\n' \\) | sort && " +
                      "find . -type f ! -name " + StagingJournalName + " -exec md5sum {} + | sort")
        .Out;
  }
  // Every file and folder of the home and data folders, with the contents.
  std::string Tree() {
    return RunCommand("cd " + Quote(dir.Path()) + " && find home data -printf '%p %y %m\\n' 2>/dev/null | sort && " +
                      "find home data -type f -exec md5sum {} + 2>/dev/null | sort")
        .Out;
  }
  // The calls that change a name, as strace names them.
  static constexpr const char* NameCalls = "rename,renameat,renameat2,link,linkat,symlink,unlink,unlinkat,rmdir,mkdir,mkdirat";
  // strace before the program (LeakSanitizer, in the sanitizer build, cannot
  // run under a tracer).
  static std::string Traced(const std::string& options) { return "ASAN_OPTIONS=detect_leaks=0 strace -qq " + options; }
  // One call that strace kills the program at: the Nth of its name (strace
  // counts each call by itself).
  struct KillPoint {
    std::string Call;
    int N;
    std::string Inject() const {
      return "-o /dev/null -e trace=" + Call + " -e inject=" + Call + ":signal=SIGKILL:when=" + std::to_string(N);
    }
  };
  // The calls of a log of strace, after the first line that holds `after`
  // ("" from the start) and up to the first that holds `until` ("" to the end).
  std::vector<KillPoint> KillPoints(const std::string& log, const std::string& after, const std::string& until) {
    std::map<std::string, int> seen;
    std::vector<KillPoint> points;
    bool started = after.empty();
    std::string lines = RunCommand("cat " + Quote(log)).Out;
    for (size_t at = 0; at < lines.size();) {
      size_t end = lines.find('\n', at);
      std::string line = lines.substr(at, end - at);
      at = end == std::string::npos ? lines.size() : end + 1;
      std::string call = line.substr(0, line.find('('));
      if (call.empty()) continue;
      int n = ++seen[call];
      if (started) points.push_back({call, n});
      if (!until.empty() && line.find(until) != std::string::npos) break;
      started = started || line.find(after) != std::string::npos;
    }
    EXPECT_TRUE(started) << lines;
    return points;
  }
  std::string home_;
};

// Kills the reinstall at each of its steps that changes a name (strace
// sends SIGKILL at the Nth such call): renames, links, removals, new
// folders.
TEST_F(Interrupted, KilledReinstallLeavesOneWholeInstallAndTheNextRunClearsUp) {
  if (RunCommand("command -v strace").Status != 0) GTEST_SKIP() << "strace is not installed";
  const std::string calls = "rename,renameat,renameat2,link,linkat,unlink,unlinkat,rmdir,mkdir,mkdirat";
  // LeakSanitizer (in the sanitizer build) cannot run under a tracer.
  const std::string traced = "ASAN_OPTIONS=detect_leaks=0 strace -qq ";
  // What the old and the new install look like, and how many steps the
  // reinstall takes.
  FreshHome();
  ASSERT_EQ(Installer("setup-old.exe", "--yes").Status, 0);
  std::string old_state = State();
  std::string log = dir / "calls.log";
  ASSERT_EQ(Installer("setup.exe", "--yes", traced + "-o " + Quote(log) + " -e trace=" + calls).Status, 0);
  std::string new_state = State();
  ASSERT_NE(old_state, new_state);
  int steps = std::stoi(RunCommand("grep -c . " + Quote(log)).Out);
  ASSERT_GT(steps, 3);
  for (int n = 1; n <= steps; ++n) {
    SCOPED_TRACE("killed at step " + std::to_string(n) + " of " + std::to_string(steps));
    FreshHome();
    ASSERT_EQ(Installer("setup-old.exe", "--yes").Status, 0);
    Installer("setup.exe", "--yes",
              traced + "-o /dev/null -e trace=" + calls + " -e inject=" + calls + ":signal=SIGKILL:when=" +
                  std::to_string(n));
    std::string state = State();
    EXPECT_TRUE(state == old_state || state == new_state) << "a mix:\n" << state;
    if (n % 2 == 1) {
      CommandResult again = Installer("setup.exe", "--yes");
      EXPECT_EQ(again.Status, 0) << again.Err;
      EXPECT_EQ(State(), new_state);
      EXPECT_EQ(RunCommand("ls -A " + Quote(Parent())).Out, "MOVIE\n") << "nothing left beside the folder";
    }
    CommandResult removed = Installer("setup.exe", "--yes --uninstall");
    EXPECT_EQ(removed.Status, 0) << removed.Err;
    EXPECT_EQ(removed.Out.find("holds other files"), std::string::npos) << removed.Out;
    EXPECT_EQ(Tree(), home_);
  }
}

// Kills a first install at each step that changes a name after its folder is
// in place, where it makes the screensaver known (xscreensaver's list, the
// idle starter, its autostart entry and settings, the manifest written
// again): the uninstall then removes all of it, temporaries included, and
// gives the home back as it was.
TEST_F(Interrupted, KilledWhileMadeKnownTheUninstallTakesAllAway) {
  if (RunCommand("command -v strace").Status != 0) GTEST_SKIP() << "strace is not installed";
  FreshHome();
  std::string log = dir / "calls.log";
  ASSERT_EQ(Installer("setup.exe", "--yes", Traced("-o " + Quote(log) + " -e trace=" + NameCalls)).Status, 0);
  ASSERT_EQ(Installer("setup.exe", "--yes --uninstall").Status, 0);
  // After the swap.
  std::vector<KillPoint> points = KillPoints(log, "lumivert-new\", AT_FDCWD", "");
  EXPECT_GT(points.size(), 6u);
  for (const KillPoint& p : points) {
    SCOPED_TRACE("killed at " + p.Call + " " + std::to_string(p.N));
    FreshHome();
    Installer("setup.exe", "--yes", Traced(p.Inject()));
    CommandResult removed = Installer("setup.exe", "--yes --uninstall");
    EXPECT_EQ(removed.Status, 0) << removed.Out << removed.Err;
    EXPECT_EQ(Tree(), home_);
  }
}

// Kills an uninstall at each step that changes a name while it takes the
// screensaver's registration away and removes its files (up to its record's
// removal): the next uninstall finishes it, and the home is as it was.
TEST_F(Interrupted, KilledUninstallIsFinishedByTheNext) {
  if (RunCommand("command -v strace").Status != 0) GTEST_SKIP() << "strace is not installed";
  FreshHome();
  ASSERT_EQ(Installer("setup.exe", "--yes").Status, 0);
  std::string log = dir / "calls.log";
  ASSERT_EQ(Installer("setup.exe", "--yes --uninstall", Traced("-o " + Quote(log) + " -e trace=" + NameCalls)).Status, 0);
  std::vector<KillPoint> points = KillPoints(log, "", std::string("/") + ManifestName + "\"");
  EXPECT_GT(points.size(), 6u);
  for (const KillPoint& p : points) {
    SCOPED_TRACE("killed at " + p.Call + " " + std::to_string(p.N));
    FreshHome();
    ASSERT_EQ(Installer("setup.exe", "--yes").Status, 0);
    Installer("setup.exe", "--yes --uninstall", Traced(p.Inject()));
    CommandResult again = Installer("setup.exe", "--yes --uninstall");
    EXPECT_EQ(again.Status, 0) << again.Out << again.Err;
    EXPECT_EQ(Tree(), home_);
  }
}

// A file system with room for the pieces but too few inodes for all the
// installer's files: the install either keeps its manifest with the rest,
// so that --uninstall removes it all, or fails and leaves nothing.
TEST_F(Interrupted, NoRoomForTheManifestFailsTheInstall) {
  std::string mount_point = dir / "small";
  mkdir(mount_point.c_str(), 0755);
  if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "nr_inodes=2,size=16m") != 0) {
    GTEST_SKIP() << "a tmpfs cannot be mounted here (not root)";
  }
  umount(mount_point.c_str());
  std::string target = mount_point + "/saver";
  int failed = 0, installed = 0;
  for (int inodes = 2; inodes <= 14; ++inodes) {
    SCOPED_TRACE(std::to_string(inodes) + " inodes");
    FreshHome();
    std::string options = "nr_inodes=" + std::to_string(inodes) + ",size=16m";
    ASSERT_EQ(mount("tmpfs", mount_point.c_str(), "tmpfs", 0, options.c_str()), 0);
    CommandResult r = Installer("setup.exe", "--yes --target " + Quote(target));
    if (r.Status == 0) {
      ++installed;
      Manifest m;
      Bytes text = ReadAll(target + "/" + ManifestName);
      EXPECT_TRUE(ParseManifest(std::string(text.begin(), text.end()), &m))
          << "installed without a manifest: " << r.Out << r.Err;
      CommandResult u = Installer("setup.exe", "--yes --uninstall --target " + Quote(target));
      EXPECT_EQ(u.Status, 0) << u.Err;
    } else {
      ++failed;
      EXPECT_EQ(r.Status, 1);
      EXPECT_NE(r.Err.find(mount_point), std::string::npos) << "the message names the place: " << r.Err;
    }
    EXPECT_EQ(RunCommand("ls -A " + Quote(mount_point)).Out, "") << r.Err;
    EXPECT_EQ(Tree(), home_);
    umount(mount_point.c_str());
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(installed, 0);
}

// Two installers of one screensaver started at once, again and again: they
// take turns, so the manifest keeps everything the first noted (the folders
// it made, the copy of the settings) and the uninstall gives the home back.
TEST_F(Interrupted, TwoInstallsAtOnceTakeTurns) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    FreshHome();
    std::string one = Env() + Quote(dir / "setup.exe") + " --yes";
    CommandResult both = RunCommand("(" + one + " & " + one + " & wait) >/dev/null 2>&1; echo done");
    ASSERT_EQ(both.Out, "done\n");
    Bytes text = ReadAll(Folder() + "/" + ManifestName);
    Manifest m;
    ASSERT_TRUE(ParseManifest(std::string(text.begin(), text.end()), &m));
    EXPECT_FALSE(m.MadeFolders.empty());
    EXPECT_TRUE(m.XScreenSaverBackup);
    EXPECT_EQ(ReadAll(Folder() + "/MOVIE.exe"), ReadAll(dir / "MOVIE.EXE"));
    CommandResult u = Installer("setup.exe", "--yes --uninstall");
    EXPECT_EQ(u.Status, 0) << u.Err;
    EXPECT_EQ(Tree(), home_);
  }
}

// Two screensavers of one user: installed one after the other and removed in
// the same order, or installed at once and removed at once, again and again.
// Both are in xscreensaver's list and in the idle starter's, as each
// installer says (they share these files, which each reads, changes and
// writes whole), and the two uninstalls give the home back as it was, the
// folders the first install made for both included.
TEST_F(Interrupted, TwoScreensaversAreBothMadeKnownAndBothGo) {
  WriteAll(dir / "OTHER.EXE", MakeProjector(200000, 3));
  WriteIni("ProjectorFile=" + (dir / "OTHER.EXE") + "\nInstaller=" + (dir / "other.exe") + "\n");
  ASSERT_EQ(Run("-a"), 0) << Err;
  auto both = [&](const std::string& options, bool at_once) {
    std::string one = Env() + Quote(dir / "setup.exe") + " " + options, two = Env() + Quote(dir / "other.exe") + " " + options;
    return RunCommand("(" + one + (at_once ? " & " : "; ") + two + (at_once ? " & wait" : "") + ") >/dev/null 2>&1; echo done").Out;
  };
  for (int round = 0; round < 6; ++round) {
    bool at_once = round > 0;
    SCOPED_TRACE(at_once ? "at once, round " + std::to_string(round) : "one after the other");
    FreshHome();
    ASSERT_EQ(both("--yes", at_once), "done\n");
    Bytes list = ReadAll(dir / "home/.xscreensaver");
    std::string settings(list.begin(), list.end());
    EXPECT_NE(settings.find("\"MOVIE\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"OTHER\""), std::string::npos) << settings;
    Bytes starter = ReadAll(dir / "home/.config/lumivert/idle-starter.conf");
    std::string serves(starter.begin(), starter.end());
    EXPECT_NE(serves.find("MOVIE/MOVIE.scr\n"), std::string::npos) << serves;
    EXPECT_NE(serves.find("OTHER/OTHER.scr\n"), std::string::npos) << serves;
    ASSERT_EQ(both("--yes --uninstall", at_once), "done\n");
    EXPECT_EQ(Tree(), home_);
  }
}

// An uninstall hands the folders it made on by writing another
// screensaver's manifest, through a temporary, while it holds the user's
// shared settings. The other's installer, started meanwhile, takes its own
// folder and waits for the settings: it leaves that temporary alone until
// it holds them (had it cleared it at once, as leftovers of a killed run,
// the hand-on would be lost and the shared folders left behind), and clears
// it then.
TEST_F(Interrupted, AManifestWrittenByAnotherUninstallIsLeftAloneUntilItEnds) {
  FreshHome();
  CommandResult installed = Installer("setup.exe", "--yes");
  ASSERT_EQ(installed.Status, 0) << installed.Err;
  std::string lock_path = dir / "home/.xscreensaver.lumivert-lock";
  int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  std::string handing_on = Folder() + "/" + ManifestName + ".lumivert-Ab12Cd.tmp";
  WriteText(handing_on, "being written");
  std::string log = dir / "uninstall.log";
  RunCommand("(" + Env() + Quote(dir / "setup.exe") + " --yes --uninstall >" + Quote(log) + " 2>&1; echo $? >" +
             Quote(dir / "uninstall.status") + ") >/dev/null 2>&1 &");
  bool waiting = false;
  for (int i = 0; i < 600 && !waiting; ++i) {
    waiting = RunCommand("grep -q 'waiting for it to finish' " + Quote(log)).Status == 0;
    if (!waiting) usleep(100000);
  }
  EXPECT_TRUE(waiting) << RunCommand("cat " + Quote(log)).Out;
  EXPECT_TRUE(std::filesystem::exists(handing_on));
  unlink(lock_path.c_str());
  close(lock);
  std::string status;
  for (int i = 0; i < 600 && status.empty(); ++i) {
    status = RunCommand("cat " + Quote(dir / "uninstall.status") + " 2>/dev/null").Out;
    if (status.empty()) usleep(100000);
  }
  EXPECT_EQ(status, "0\n") << RunCommand("cat " + Quote(log)).Out;
  EXPECT_EQ(Tree(), home_);
}

}  // namespace

namespace {

// A Linux installer as a user gets it: NAME.run, downloaded without the run
// bit and started by "sh NAME.run" (as makeself installers are); its archive
// still ends the file, so every check reads it; nothing of the copy it runs
// is left.
TEST_F(LumivertTest, ShStartsALinuxInstallerWithoutItsRunBit) {
  WriteAll(dir / "Aurora.EXE", MakeProjector(150000, 4));
  WriteIni("ProjectorFile=" + (dir / "Aurora.EXE") + "\n");
  ASSERT_EQ(Run("-a"), 0) << Err;
  std::string setup = dir / "install.run";
  ASSERT_TRUE(Exists(setup)) << "a Linux installer is named install.run";
  chmod(setup.c_str(), 0644);
  std::string tmp = dir / "tmp";
  mkdir(tmp.c_str(), 0700);
  std::string env = "cd " + Quote(dir.Path()) + " && env -u XDG_RUNTIME_DIR TMPDIR=" + Quote(tmp) + " ";
  CommandResult check = RunCommand(env + "sh install.run --check");
  EXPECT_EQ(check.Status, 0) << check.Err;
  EXPECT_EQ(check.Out, setup + ": every piece is sound.\n") << "messages name the file the user started";
  // sh's one line about the program's header, and nothing else.
  EXPECT_EQ(check.Err.rfind("install.run: 1: \x7f" "ELF", 0), 0u) << check.Err;
  EXPECT_EQ(check.Err.find('\n'), check.Err.size() - 1) << check.Err;
  CommandResult install = RunCommand(env + "sh ./install.run --yes --target " + Quote(dir / "saver"));
  EXPECT_EQ(install.Status, 0) << install.Err;
  EXPECT_EQ(ReadAll(dir / "saver/Aurora.exe"), ReadAll(dir / "Aurora.EXE"));
  CommandResult declined = RunCommand(env + "echo n | sh install.run --uninstall --target " + Quote(dir / "saver"));
  EXPECT_EQ(declined.Status, 2) << "the question is answered on sh's standard input: " << declined.Out;
  EXPECT_EQ(RunCommand("ls -A " + Quote(tmp)).Out, "") << "the copy that ran is gone";
  CommandResult verify = RunCommand(Quote(LUMIVERT_GLUE_TOOL) + " verify " + Quote(setup));
  EXPECT_EQ(verify.Status, 0) << "the archive still ends the file: " << verify.Err;
}

}  // namespace
