// What another user can do to an install: a user U runs the installer, and
// another user V, who can write where U installs (a shared folder), plants
// links and files at the names the installer keeps for itself, at the
// desktop entry, and behind U's xscreensaver settings. Whatever V plants,
// U's install writes only files of U's own, never through V's links, never
// takes over V's files, and an uninstall acts only on the paths an install
// of this screensaver makes.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/start/app.h"
#include "app_support.h"
#include "programs/common/runner.h"
#include "programs/installer/linux/manifest.h"

namespace {

const char* const Settings =
    "mode:\t\trandom\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "\t\t\t\tqix --root\t\t\t    \\n\n";
const std::string VictimText = "a file of U's own\n";

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

class Attack : public LumivertTest {
 protected:
  void SetUp() override {
    LumivertTest::SetUp();
    v_ = ForeignUser();
    if (v_ < 0 || !VictimUser(&u_, &ug_, &u_name_)) GTEST_SKIP() << "no other users can be made here (not root)";
    WriteAll(dir / "MOVIE.EXE", MakeProjector(100000, 3));
    WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\n");
    ASSERT_EQ(Run("-a"), 0) << Err;
    chmod(dir.Path().c_str(), 0755);
    chmod((dir / "setup.exe").c_str(), 0755);
    home_ = dir / "home";
    shared_ = dir / "shared";
    MakeFolder(home_, u_, 0755);
    MakeFolder(shared_, 0, 0777);
    OwnFile(home_ + "/.xscreensaver", Settings, u_);
    OwnFile(home_ + "/victim", VictimText, u_);
  }
  void MakeFolder(const std::string& path, int owner, unsigned mode) {
    mkdir(path.c_str(), mode);
    chmod(path.c_str(), mode);
    ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(-1)), 0);
  }
  void OwnFile(const std::string& path, const std::string& text, int owner, unsigned mode = 0644) {
    WriteText(path, text);
    chmod(path.c_str(), mode);
    ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(-1)), 0);
  }
  // V's link: made by V (its owner), in a folder V can write.
  void PlantLink(const std::string& at, const std::string& to) {
    unlink(at.c_str());
    ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0) << at;
    ASSERT_EQ(lchown(at.c_str(), static_cast<uid_t>(v_), static_cast<gid_t>(-1)), 0);
  }
  // The installer as U, with U's home and nothing else of the test's
  // environment.
  CommandResult AsVictim(const std::string& options, const std::string& env = "") {
    return RunCommand("setpriv --reuid=" + std::to_string(u_) + " --regid=" + std::to_string(ug_) +
                      " --clear-groups env -i HOME=" + Quote(home_) + " PATH=/usr/bin:/bin " + env + " " +
                      Quote(dir / "setup.exe") + " " + options);
  }
  CommandResult Install(const std::string& env = "") { return AsVictim("--yes --target " + Quote(shared_), env); }
  CommandResult Uninstall() { return AsVictim("--yes --uninstall --target " + Quote(shared_)); }
  // A plain file of U's at the path.
  void ExpectOwnFile(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << path << " is still a link";
    EXPECT_EQ(st.st_uid, static_cast<uid_t>(u_)) << path;
  }
  void ExpectVictimUntouched() { EXPECT_EQ(Text(ReadAll(home_ + "/victim")), VictimText); }

  int u_ = -1, ug_ = -1, v_ = -1;
  std::string u_name_, home_, shared_;
};

// A link V put at one of the names the installer keeps in the folder: the
// install replaces the link with a file of its own and writes nothing where
// it pointed.
struct BookkeepingCase {
  const char* Name;
  const char* File;
  const char* Env;  // what the install needs to write the file
};
void PrintTo(const BookkeepingCase& c, std::ostream* os) { *os << c.Name; }
class LinkAtOwnName : public Attack, public ::testing::WithParamInterface<BookkeepingCase> {};

TEST_P(LinkAtOwnName, IsReplacedNeverFollowed) {
  const BookkeepingCase& c = GetParam();
  std::string at = shared_ + "/" + c.File;
  PlantLink(at, home_ + "/victim");
  CommandResult r = Install(c.Env);
  ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
  ExpectVictimUntouched();
  ExpectOwnFile(at);
  EXPECT_FALSE(Text(ReadAll(at)).empty());
  // And the install is whole: its uninstall gives U's settings back.
  CommandResult u = Uninstall();
  EXPECT_EQ(u.Status, 0) << u.Out << u.Err;
  EXPECT_EQ(Text(ReadAll(home_ + "/.xscreensaver")), Settings);
  ExpectVictimUntouched();
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkAtOwnName,
                         ::testing::Values(BookkeepingCase{"Manifest", ManifestName, ""},
                                           BookkeepingCase{"Runner", RunnerFileName, "LUMIVERT_RUNNER=/bin/true"},
                                           BookkeepingCase{"SettingsCopy", XScreenSaverBackupName, ""}),
                         [](const ::testing::TestParamInfo<BookkeepingCase>& p) { return std::string(p.param.Name); });

// After U's install, V swaps the installer's copy of U's settings for a link
// to another of U's files: the uninstall does not copy that file into U's
// settings; it takes the screensaver out of the list instead.
TEST_F(Attack, LinkAtTheSettingsCopyIsNotReadByTheUninstall) {
  ASSERT_EQ(Install().Status, 0);
  OwnFile(home_ + "/secret", "a secret of U's\n", u_, 0600);
  PlantLink(shared_ + "/" + XScreenSaverBackupName, home_ + "/secret");
  CommandResult u = Uninstall();
  std::string settings = Text(ReadAll(home_ + "/.xscreensaver"));
  EXPECT_EQ(settings.find("secret"), std::string::npos) << settings;
  EXPECT_EQ(settings, Settings) << "the hack is gone, the rest as U had it";
  EXPECT_NE(u.Err.find("is a link"), std::string::npos) << u.Err;
}

// A dangling link at the desktop entry's name, in a data folder V can write:
// nothing is created where it points, and the link stays.
TEST_F(Attack, DanglingLinkAtTheDesktopEntryIsLeftAlone) {
  std::string data = shared_ + "/data";
  MakeFolder(data, v_, 0777);
  MakeFolder(data + "/applications", v_, 0777);
  MakeFolder(data + "/applications/screensavers", v_, 0777);
  std::string entry = data + "/applications/screensavers/MOVIE.desktop";
  PlantLink(entry, home_ + "/made-through-the-link");
  CommandResult r = Install("XDG_DATA_HOME=" + Quote(data));
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_FALSE(Exists(home_ + "/made-through-the-link"));
  struct stat st {};
  ASSERT_EQ(lstat(entry.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A link at the install folder's own name in the shared folder, to a folder
// of U's that holds a file of a piece's name: V's link is not followed (the
// install would replace U's file there); a link of U's own is, and stays a
// link.
struct FolderLinkCase {
  const char* Name;
  bool Vs;  // planted by V, else made by U
};
void PrintTo(const FolderLinkCase& c, std::ostream* os) { *os << c.Name; }
class LinkAtTheFolder : public Attack, public ::testing::WithParamInterface<FolderLinkCase> {};

TEST_P(LinkAtTheFolder, IsFollowedOnlyWhenItIsTheUsers) {
  const FolderLinkCase& c = GetParam();
  std::string documents = home_ + "/Documents";
  MakeFolder(documents, u_, 0755);
  OwnFile(documents + "/MOVIE.exe", VictimText, u_);
  std::string at = shared_ + "/saver";
  PlantLink(at, documents);
  if (!c.Vs) {
    ASSERT_EQ(lchown(at.c_str(), static_cast<uid_t>(u_), static_cast<gid_t>(-1)), 0);
  }
  CommandResult r = AsVictim("--yes --target " + Quote(at));
  struct stat st {};
  ASSERT_EQ(lstat(at.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  if (c.Vs) {
    EXPECT_EQ(r.Status, 1) << r.Out;
    EXPECT_NE(r.Err.find(at + " is a link that belongs to another user"), std::string::npos) << r.Err;
    EXPECT_TRUE(Text(ReadAll(documents + "/MOVIE.exe")) == VictimText) << "U's file was replaced";
    EXPECT_EQ(RunCommand("ls -A " + Quote(documents)).Out, "MOVIE.exe\n");
    EXPECT_EQ(Text(ReadAll(home_ + "/.xscreensaver")), Settings);
  } else {
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadAll(documents + "/MOVIE.exe"), ReadAll(dir / "MOVIE.EXE"));
    CommandResult u = AsVictim("--yes --uninstall --target " + Quote(at));
    EXPECT_EQ(u.Status, 0) << u.Err;
    EXPECT_EQ(RunCommand("ls -A " + Quote(documents)).Out, "") << "the user's own file was replaced by the piece";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkAtTheFolder,
                         ::testing::Values(FolderLinkCase{"AnotherUsersLink", true}, FolderLinkCase{"OwnLink", false}),
                         [](const ::testing::TestParamInfo<FolderLinkCase>& p) { return std::string(p.param.Name); });

// ~/.xscreensaver, or the idle starter's settings, as a link: written
// through only to a file of U's in a folder of U's; a file of another
// user's (or root's) stays as it was, with its owner, and U is told.
struct SettingsLinkCase {
  const char* Name;
  int Owner;          // of the file the link leads to: 0 root, 1 V, 2 U
  bool InUsersFolder; // else in the shared folder
  bool Written;
  bool Starter;       // the idle starter's settings, else ~/.xscreensaver
};
void PrintTo(const SettingsLinkCase& c, std::ostream* os) { *os << c.Name; }
class SettingsLink : public Attack, public ::testing::WithParamInterface<SettingsLinkCase> {};

TEST_P(SettingsLink, IsFollowedOnlyToTheUsersOwnFile) {
  const SettingsLinkCase& c = GetParam();
  int owner = c.Owner == 0 ? 0 : c.Owner == 1 ? v_ : u_;
  std::string folder = c.InUsersFolder ? home_ + "/dotfiles" : shared_;
  MakeFolder(folder, c.InUsersFolder ? u_ : 0, c.InUsersFolder ? 0755 : 0777);
  std::string target = folder + (c.Starter ? "/idle-starter.conf" : "/xscreensaver");
  std::string original = c.Starter ? "Lumivert-Idle-Starter=1\nDelay=600\n" : Settings;
  OwnFile(target, original, owner, 0666);
  std::string link = home_ + "/.xscreensaver";
  if (c.Starter) {
    MakeFolder(home_ + "/.config", u_, 0755);
    MakeFolder(home_ + "/.config/lumivert", u_, 0755);
    link = home_ + "/.config/lumivert/idle-starter.conf";
  }
  unlink(link.c_str());
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  lchown(link.c_str(), static_cast<uid_t>(u_), static_cast<gid_t>(-1));
  struct stat before {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  CommandResult r = AsVictim("--yes --target " + Quote(dir / "home/saver"));
  EXPECT_EQ(r.Status, 0) << r.Err;
  struct stat after {}, at_link {};
  ASSERT_EQ(lstat(link.c_str(), &at_link), 0);
  EXPECT_TRUE(S_ISLNK(at_link.st_mode)) << "the link stays a link";
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid) << "the file keeps its owner";
  std::string now = Text(ReadAll(target));
  if (c.Written) {
    EXPECT_NE(now.find("MOVIE.scr"), std::string::npos) << now;
  } else {
    EXPECT_EQ(now, original);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_NE(r.Err.find("belongs to another user: it was left as it is"), std::string::npos) << r.Err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLink,
    ::testing::Values(SettingsLinkCase{"AnotherUsersFile", 1, false, false, false},
                      SettingsLinkCase{"RootsFileInASharedFolder", 0, false, false, false},
                      SettingsLinkCase{"OwnFileInASharedFolder", 2, false, false, false},
                      SettingsLinkCase{"OwnFileInOwnFolder", 2, true, true, false},
                      SettingsLinkCase{"StarterAnotherUsersFile", 1, false, false, true},
                      SettingsLinkCase{"StarterOwnFileInASharedFolder", 2, false, false, true},
                      SettingsLinkCase{"StarterOwnFileInOwnFolder", 2, true, true, true}),
    [](const ::testing::TestParamInfo<SettingsLinkCase>& p) { return std::string(p.param.Name); });

// A manifest that names paths no install of this screensaver makes: U's own
// manifest edited, or one V put in its place. The uninstall acts on none of
// them and says so.
struct ManifestCase {
  const char* Name;
  bool Foreign;  // V's file in the place of U's manifest
  const char* Refusal;
};
void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.Name; }
class LyingManifest : public Attack, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(LyingManifest, RemovesNothingItNames) {
  const ManifestCase& c = GetParam();
  ASSERT_EQ(Install().Status, 0);
  std::string path = shared_ + "/" + ManifestName;
  Manifest m;
  ASSERT_TRUE(ParseManifest(Text(ReadAll(path)), &m));
  // Empty folders of U's, and a hack of U's.
  MakeFolder(home_ + "/keep", u_, 0755);
  MakeFolder(home_ + "/keep2", u_, 0755);
  m.DesktopEntry = home_ + "/keep/MOVIE.desktop";
  m.DesktopMadeFolders = {home_ + "/keep"};
  m.MadeFolders.push_back(home_ + "/keep2");
  m.XScreenSaverCommand = "maze --root";
  m.XScreenSaverWritten.clear();
  unlink(path.c_str());
  OwnFile(path, ManifestText(m), c.Foreign ? v_ : u_);
  CommandResult u = Uninstall();
  EXPECT_TRUE(FileIsFolder((home_ + "/keep").c_str()));
  EXPECT_TRUE(FileIsFolder((home_ + "/keep2").c_str()));
  std::string settings = Text(ReadAll(home_ + "/.xscreensaver"));
  EXPECT_NE(settings.find("maze --root"), std::string::npos) << settings;
  EXPECT_EQ(u.Status, 1) << u.Out;
  EXPECT_NE(u.Err.find(c.Refusal), std::string::npos) << u.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LyingManifest,
    ::testing::Values(ManifestCase{"Edited", false, "which is not where this installer puts it: it was left as it is"},
                      ManifestCase{"AnotherUsers", true, "belongs to another user"}),
    [](const ::testing::TestParamInfo<ManifestCase>& p) { return std::string(p.param.Name); });

// The records of the idle starter that an uninstall acts on, made to lie:
// the manifest names another list, or another screensaver in the list; the
// list names a file of U's as the starter program or its autostart entry.
// The uninstall takes none of them away and says so.
struct StarterLieCase {
  const char* Name;
  const char* Refusal;
};
void PrintTo(const StarterLieCase& c, std::ostream* os) { *os << c.Name; }
class LyingStarterRecord : public Attack, public ::testing::WithParamInterface<StarterLieCase> {};

TEST_P(LyingStarterRecord, RemovesNothingItNames) {
  const std::string name = GetParam().Name;
  ASSERT_EQ(Install().Status, 0);
  std::string path = shared_ + "/" + ManifestName, list = home_ + "/.config/lumivert/idle-starter.conf";
  Manifest m;
  ASSERT_TRUE(ParseManifest(Text(ReadAll(path)), &m));
  ASSERT_EQ(m.IdleStarter, list) << "the install put the starter in place";
  // U's own file with the starter list's first line, and another screensaver of U's in the list.
  std::string copy = home_ + "/keep.conf";
  OwnFile(copy, "Lumivert-Idle-Starter=1\nProgram=" + home_ + "/victim\n", u_);
  std::string other = home_ + "/other/OTHER.scr";
  std::string text = Text(ReadAll(list));
  if (name == "AnotherList") m.IdleStarter = copy;
  if (name == "AnotherScreensaver") {
    text += "Saver=" + other + "\n";
    m.IdleStarterSaver = other;
  }
  if (name == "ProgramIsAFileOfTheUsers") text += "Program=" + home_ + "/victim\n";
  if (name == "EntryIsAFileOfTheUsers") {
    OwnFile(home_ + "/entry", "[Desktop Entry]\nX-Lumivert-Idle-Starter=1\n", u_);
    text += "Autostart=" + home_ + "/entry\n";
  }
  unlink(list.c_str());
  OwnFile(list, text, u_);
  unlink(path.c_str());
  OwnFile(path, ManifestText(m), u_);
  CommandResult u = Uninstall();
  ExpectVictimUntouched();
  EXPECT_TRUE(Exists(copy));
  EXPECT_TRUE(name != "EntryIsAFileOfTheUsers" || Exists(home_ + "/entry"));
  EXPECT_TRUE(name != "AnotherScreensaver" || Text(ReadAll(list)).find("Saver=" + other + "\n") != std::string::npos)
      << "the other screensaver stays listed";
  EXPECT_NE((u.Out + u.Err).find(GetParam().Refusal), std::string::npos) << u.Out << u.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LyingStarterRecord,
    ::testing::Values(StarterLieCase{"AnotherList", "which are not this installer's: they were left as they are"},
                      StarterLieCase{"AnotherScreensaver", "which are not this installer's: they were left as they are"},
                      StarterLieCase{"ProgramIsAFileOfTheUsers", "the installer does not put it there"},
                      StarterLieCase{"EntryIsAFileOfTheUsers", "the installer does not put it there"}),
    [](const ::testing::TestParamInfo<StarterLieCase>& p) { return std::string(p.param.Name); });

}  // namespace
