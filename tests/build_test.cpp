// Builds end to end: automatic runs of Lumivert, the installers they write,
// and those installers installing.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/start/app.h"
#include "app_support.h"
#include "app/builder/build.h"
#include "app/builder/fill_records.h"
#include "app/builder/temporary.h"
#include "app/checks/report.h"
#include "app/shell/frame.h"
#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "os/bytes.h"
#include "ui/headless/headless.h"
#include "core/records/records.h"
#include "app/settings/builtin_texts.h"
#include "app/settings/settings.h"
#include "programs/common/runner.h"
#include "programs/installer/linux/desktop.h"
#include "programs/installer/linux/register.h"
#include "programs/installer/linux/xscreensaver.h"

namespace {

// Opens the installer's archive and gives its entry names in stored order, so the tests that
// compare the whole list check the order as well as the contents. A file that cannot be opened
// gives an empty list. The reader is shared state of the glue library, so it is closed again
// before returning.
std::vector<std::string> EntryNames(const std::string& path) {
  std::vector<std::string> names;
  GlueResetErrors(0);
  if (GlueOpen(path.c_str()) == InvalidFile) return names;
  for (int i = 0; i < GlueEntryCount(); ++i) {
    // The extra byte leaves room for the terminator when a name fills all GlueNameSize characters.
    char name[GlueNameSize + 1];
    EntryNameText(*GlueEntryAt(i), name);
    names.push_back(name);
  }
  GlueClose(GlueReaderHandle());
  return names;
}

// The unpacked record inside an entry of an installer.
Bytes RecordIn(const std::string& installer, const char* entry, int length) {
  GlueResetErrors(0);
  // An empty result stands for every failure of this helper, so a caller that indexes into the
  // record should check the size first.
  if (GlueOpen(installer.c_str()) == InvalidFile) return {};
  const GlueEntry* e = GlueFind(entry, FindData);
  if (e == nullptr) return {};
  // The marker's position is taken from the entry while the archive is still open. It counts from
  // the start of the unpacked data, which is why it is applied below to the extracted file and not
  // to the installer.
  int32_t at = EntryMarkerPosition(*e);
  ScratchDir tmp;
  std::string out = tmp / "data";
  bool ok = GlueExtract(entry, out.c_str());
  GlueClose(GlueReaderHandle());
  Bytes data = ReadAll(out);
  // The negative test must come before the cast, because a negative position turned into size_t
  // would become a huge number. The sum makes sure that the 8 bytes in front of the record and the
  // record itself both lie inside the data.
  if (!ok || at < 0 || static_cast<size_t>(at) + 8 + length > data.size()) return {};
  // The copy starts at the 8 bytes in front of the record because UnpackRecord is given that
  // address and unpacks in place. Those 8 bytes are dropped from the result, so offsets such as
  // InstallerAction count from the record's own first byte.
  Bytes tagged(data.begin() + at, data.begin() + at + 8 + length);
  if (!UnpackRecord(tagged.data())) return {};
  return Bytes(tagged.begin() + 8, tagged.end());
}

// Reads one text field of fixed width out of an unpacked record. The caller must know that the
// record holds at least offset + width bytes, since nothing here checks it.
std::string Text(const Bytes& record, int offset, int width) { return RecordText(record.data() + offset, width); }

// Gives each test a scratch folder holding a 300000-byte projector named MOVIE.EXE, and helpers
// that build an installer from it and run that installer. Tests add their own settings to the two
// paths that Automatic writes.
class Build : public LumivertTest {
 protected:
  void SetUp() override {
    LumivertTest::SetUp();
    projector_ = MakeProjector(300000, 7);
    WriteAll(dir / "MOVIE.EXE", projector_);
  }
  // An automatic build of the stored settings; the exit code.
  int Automatic(const std::string& ini, const std::string& options = "-a") {
    // The test's settings are appended as they are, so each one has to end with its own newline.
    // The INI file is written anew for each call, and nothing an earlier build stored in it
    // carries over.
    WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\n" + ini);
    return Run(options);
  }
  CommandResult Install(const std::string& installer, const std::string& target) {
    // With --yes the installer asks nothing, so it cannot stop to wait for input. Both paths are
    // quoted because the command goes through a shell.
    return RunCommand(Quote(installer) + " --yes --target " + Quote(target));
  }
  // The projector's bytes are kept so that a test can compare the installed movie with them or
  // make an altered copy.
  Bytes projector_;
};

// Runs its tests once for a plain and once for a compressed installer; the test parameter says
// which.
class BuildBothWays : public Build, public ::testing::WithParamInterface<bool> {
 protected:
  // The plain case adds no line at all, so it also tests that an installer is not compressed
  // unless the setting asks for it.
  std::string Compress() const { return GetParam() ? "CompressInstaller=1\n" : ""; }
};

// Follows one build the whole way: the entries in the installer, the files it installs, the
// records inside it, and finally the installed screensaver running.
TEST_P(BuildBothWays, PlainProjectInstallsByteForByte) {
  ASSERT_EQ(Automatic(Compress()), 0) << Err;
  EXPECT_EQ(EntryNames(dir / "setup.exe"),
            std::vector<std::string>({"INSTALLER", "DLL", "ICON", "SCRSAVER", "SETTING", "PROJECTOR", "STARTER", "CHECKSUMS"}));
  // The build writes under a temporary name ending in .T$$; none may be left once it has
  // succeeded.
  EXPECT_TRUE(NamesEndingIn(dir.Path(), ".T$$").empty());

  CommandResult installed = Install(dir / "setup.exe", dir / "target");
  ASSERT_EQ(installed.Status, 0) << installed.Out << installed.Err;
  // MOVIE.EXE is installed as MOVIE.exe: the stem keeps its case and the ending becomes lower
  // case. File names here are case-sensitive, so the exact spelling matters.
  EXPECT_EQ(ReadAll(dir / "target/MOVIE.exe"), projector_);
  // The project names no settings picture, so the SETTING entry must be Lumivert's own bitmap.
  EXPECT_EQ(ReadAll(dir / "target/SETTING.bmp"), ReadAll(std::string(LUMIVERT_SOURCE) + "/resources/own/setting.bmp"));
  EXPECT_EQ(ReadAll(dir / "target/kvst.dll"), ReadAll(LUMIVERT_KVST));
  EXPECT_TRUE(Exists(dir / "target/MOVIE.scr"));

  Bytes installer = RecordIn(dir / "setup.exe", "INSTALLER", InstallerRecordSize);
  // Stops here if the record could not be read, since the lines below index into it.
  ASSERT_EQ(installer.size(), static_cast<size_t>(InstallerRecordSize));
  EXPECT_EQ(Text(installer, InstallerSaverName, InstallerSaverNameWidth), "MOVIE.scr");
  EXPECT_EQ(Text(installer, InstallerProjector, InstallerProjectorWidth), "MOVIE.exe");
  EXPECT_EQ(installer[InstallerCompressed], GetParam() ? 1 : 0);
  // A compressed installer counts progress in unpacked bytes: the projector's 300000 plus the
  // sizes of the library, the screensaver program and the settings picture. The icon and the
  // starter are not part of the sum. A plain installer of this project has 7 here whatever the
  // sizes are.
  EXPECT_EQ(LoadI32(installer.data() + InstallerProgressTotal), GetParam() ? 300000 + 
            static_cast<int32_t>(ReadAll(LUMIVERT_KVST).size()) + static_cast<int32_t>(ReadAll(LUMIVERT_SAVER).size()) +
            static_cast<int32_t>(ReadAll(std::string(LUMIVERT_SOURCE) + "/resources/own/setting.bmp").size()) : 7);
  Bytes saver = RecordIn(dir / "setup.exe", "SCRSAVER", SaverRecordSize);
  ASSERT_EQ(saver.size(), static_cast<size_t>(SaverRecordSize));
  // The saver's record names the projector as it is installed, which has to match the installer's
  // own record above, or the screensaver would look for a file that is not there.
  EXPECT_EQ(Text(saver, SaverExeName, SaverExeNameWidth), "MOVIE.exe");
  EXPECT_EQ(Text(saver, SaverName, SaverNameWidth), "MOVIE");
  EXPECT_EQ(LoadI32(saver.data() + SaverLinkX), 172) << "the default screen's link";

  // The installed screensaver reads its record and its library (the text
  // form of its settings window, without a display).
  CommandResult shown = RunCommand("env -u DISPLAY " + Quote(dir / "target/MOVIE.scr") + " -c");
  EXPECT_EQ(shown.Status, 0) << shown.Err;
  EXPECT_NE(shown.Out.find("Lumivert V4.01"), std::string::npos) << shown.Out;
}

// The project's target system chooses the program set; the installer's
// layout and records stay as they are. --windows and --linux are kept.
TEST_P(BuildBothWays, TargetSystemChoosesTheProgramSet) {
#ifndef LUMIVERT_WIN_KVST
  GTEST_SKIP() << "built without the Windows programs";
#else
  struct Case {
    const char* Options;
    const char* Head;  // the first bytes of each program
    const char* Library;
    const char* Stored;  // the TargetSystem line of the INI file, "" for none
    const char* System;  // as lumivert-glue names it
    const char* After;   // the entry after PROJECTOR: a Linux installer carries the idle starter
  };
  // The cases depend on their order. The first gives --windows, which is stored; the second gives
  // no system and must still build for Windows from the stored line; the third goes back to Linux,
  // which removes the line. The ELF head is written as two literals because E is a hex digit and
  // would otherwise be read as part of the \x7f escape.
  const Case cases[] = {
      {"-a --windows", "MZ", LUMIVERT_WIN_KVST, "TargetSystem=Windows", "Windows", "CHECKSUMS"},
      {"-a", "MZ", LUMIVERT_WIN_KVST, "TargetSystem=Windows", "Windows", "CHECKSUMS"},
      {"-a --linux", "\x7f" "ELF", LUMIVERT_KVST, "", "Linux", "STARTER"},
  };
  // Written once, before the loop, because writing it again for each case would wipe the stored
  // TargetSystem that the second case relies on.
  WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\n" + Compress());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Options);
    ASSERT_EQ(Run(c.Options), 0) << Err;
    std::vector<std::string> names = EntryNames(dir / "setup.exe");
    // The min keeps the range inside the vector when fewer than six entries were found, so a bad
    // build is reported as a difference between lists.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + std::min<size_t>(names.size(), 6)),
              std::vector<std::string>({"INSTALLER", "DLL", "ICON", "SCRSAVER", "SETTING", "PROJECTOR"}));
    // The seventh entry is where the two systems differ: a Windows installer goes straight on to
    // CHECKSUMS, while a Linux one has STARTER first and CHECKSUMS eighth.
    EXPECT_EQ(names.size() > 6 ? names[6] : "", c.After);
    EXPECT_EQ(names.back(), "CHECKSUMS");
    Bytes file = ReadAll(dir / "setup.exe");
    // Compares as many bytes as the expected head has, two for MZ and four for ELF, to show which
    // system the installer itself is a program for.
    EXPECT_EQ(std::string(file.begin(), file.begin() + std::strlen(c.Head)), c.Head);
    GlueResetErrors(0);
    ASSERT_NE(GlueOpen((dir / "setup.exe").c_str()), InvalidFile);
    ASSERT_TRUE(GlueExtract("DLL", (dir / "dll").c_str()));
    ASSERT_TRUE(GlueExtract("SCRSAVER", (dir / "scr").c_str()));
    GlueClose(GlueReaderHandle());
    // The library has to be the chosen system's file byte for byte. The screensaver program can
    // only be checked by its head, because the build writes a record into it.
    EXPECT_EQ(ReadAll(dir / "dll"), ReadAll(c.Library));
    Bytes saver_program = ReadAll(dir / "scr");
    EXPECT_EQ(std::string(saver_program.begin(), saver_program.begin() + std::strlen(c.Head)), c.Head);
    EXPECT_EQ(Text(RecordIn(dir / "setup.exe", "INSTALLER", InstallerRecordSize), InstallerSaverName, 64), "MOVIE.scr");
    EXPECT_EQ(Text(RecordIn(dir / "setup.exe", "SCRSAVER", SaverRecordSize), SaverName, 64), "MOVIE");
    CommandResult listed = RunCommand(std::string(LUMIVERT_GLUE_TOOL) + " list " + Quote(dir / "setup.exe"));
    EXPECT_NE(listed.Out.find(std::string("programs for ") + c.System + "\n"), std::string::npos) << listed.Out;
    CommandResult records = RunCommand(std::string(LUMIVERT_GLUE_TOOL) + " records --json " + Quote(dir / "setup.exe"));
    EXPECT_NE(records.Out.find(std::string("\"system\":\"") + c.System + "\""), std::string::npos) << records.Out;
    std::string ini = Ini();
    // An empty Stored means that the INI file must not mention the target system at all, not that
    // the check is skipped.
    if (c.Stored[0] != '\0') {
      EXPECT_NE(ini.find(c.Stored), std::string::npos) << ini;
    } else {
      EXPECT_EQ(ini.find("TargetSystem"), std::string::npos) << ini;
    }
  }
  // Lumivert's own program carries both program sets, which is what lets one Lumivert build for
  // either system.
  CommandResult own = RunCommand(std::string(LUMIVERT_GLUE_TOOL) + " list " + Quote(LUMIVERT_PROGRAM));
  EXPECT_NE(own.Out.find("programs for Linux, Windows\n"), std::string::npos) << own.Out;
#endif
}

TEST_P(BuildBothWays, OnePictureByTwoSpellingsIsStoredOnce) {
  WriteAll(dir / "pic.bmp", MakeBmp(120, 90));
  std::string picture = dir / "pic.bmp";
  // The /./ makes a different string that leads to the same file, so comparing the two settings as
  // text would not find them equal.
  std::string spelled = dir.Path() + "/./pic.bmp";
  ASSERT_EQ(Automatic(Compress() + "PreviewPicture=" + picture + "\nUsePreviewPicture=1\nSettingsPicture=" + spelled +
                      "\n"),
            0)
      << Err;
  // Both entries are listed although their data is stored once, so the installer can still look up
  // each by its own name.
  EXPECT_EQ(EntryNames(dir / "setup.exe"),
            std::vector<std::string>({"INSTALLER", "DLL", "ICON", "SCRSAVER", "PREVIEW", "SETTING", "PROJECTOR", "STARTER", "CHECKSUMS"}));
  GlueOpen((dir / "setup.exe").c_str());
  // A result of 1 means that the two entries share their data in the archive.
  EXPECT_EQ(GlueSameData("PREVIEW", "SETTING"), 1);
  GlueClose(GlueReaderHandle());
  ASSERT_EQ(Install(dir / "setup.exe", dir / "t").Status, 0);
  // Shared data must still unpack into two complete files, one under each entry's name.
  EXPECT_EQ(ReadAll(dir / "t/PREVIEW.bmp"), ReadAll(picture));
  EXPECT_EQ(ReadAll(dir / "t/SETTING.bmp"), ReadAll(picture));
  EXPECT_EQ(RecordIn(dir / "setup.exe", "SCRSAVER", SaverRecordSize)[SaverHasPreview], 1);
}

// The preview's path is set but its use is switched off. The settings picture is the same file and
// has to be stored with its own data here, as there is no PREVIEW entry to share with.
TEST_P(BuildBothWays, SamePictureWithoutThePreview) {
  WriteAll(dir / "pic.bmp", MakeBmp(120, 90));
  ASSERT_EQ(Automatic(Compress() + "PreviewPicture=" + (dir / "pic.bmp") + "\nUsePreviewPicture=0\nSettingsPicture=" +
                      (dir / "pic.bmp") + "\n"),
            0)
      << Err;
  EXPECT_EQ(EntryNames(dir / "setup.exe"),
            std::vector<std::string>({"INSTALLER", "DLL", "ICON", "SCRSAVER", "SETTING", "PROJECTOR", "STARTER", "CHECKSUMS"}));
  ASSERT_EQ(Install(dir / "setup.exe", dir / "t").Status, 0);
  EXPECT_EQ(ReadAll(dir / "t/SETTING.bmp"), ReadAll(dir / "pic.bmp"));
  EXPECT_FALSE(Exists(dir / "t/PREVIEW.bmp"));
}

// A readme that is gone does not fail the build. The README entry is left out, nothing is
// reported, and the stored PostInstall line is removed, so the next build does not ask for the
// readme again.
TEST_P(BuildBothWays, MissingReadmeIsLeftOutAndTheActionForgotten) {
  ASSERT_EQ(Automatic(Compress() + "PostInstall=3\nReadMe=" + (dir / "gone.txt") + "\n"), 0) << Err;
  EXPECT_EQ(EntryNames(dir / "setup.exe"),
            std::vector<std::string>({"INSTALLER", "DLL", "ICON", "SCRSAVER", "SETTING", "PROJECTOR", "STARTER", "CHECKSUMS"}));
  EXPECT_TRUE(Err.empty()) << Err;
  EXPECT_EQ(Ini().find("PostInstall"), std::string::npos) << Ini();
}

TEST_P(BuildBothWays, ReadmeExtraFileAndRecordFields) {
  // 66 letters and the four characters of .txt make 70, more than the record keeps of a readme's
  // name.
  std::string long_name = std::string(66, 'r') + ".txt";  // 70 characters
  WriteText(dir / long_name, "Read me first.\n");
  WriteText(dir / "notes.dat", "extra");
  WriteAll(dir / "pic.bmp", MakeBmp(300, 200));
  WriteAll(dir / "small.bmp", MakeBmp(100, 80));
  // A full project: every entry an installer can hold, and its checksums.
  const std::string project = Compress() + "PostInstall=3\nReadMe=" + (dir / long_name) + "\nSettingsPicture=" +
                              (dir / "pic.bmp") + "\nPreviewPicture=" + (dir / "small.bmp") +
                              "\nUsePreviewPicture=1\nEnableWebLink=0\nLinkPos2=9\nInteractiveSaver=1\n";
  // The extra file comes from the -e option and not from the settings, and takes its place between
  // ICON and SCRSAVER.
  ASSERT_EQ(Automatic(project, "-a -e " + (dir / "notes.dat")), 0) << Err;
  EXPECT_EQ(EntryNames(dir / "setup.exe"),
            std::vector<std::string>({"INSTALLER", "DLL", "ICON", "EXTRA", "SCRSAVER", "PREVIEW", "SETTING", "README",
                                      "PROJECTOR", "STARTER", "CHECKSUMS"}));
  // Built again: the same bytes.
  Bytes first = ReadAll(dir / "setup.exe");
  // Moving the first installer away makes sure that the comparison below reads a file the second
  // build wrote.
  ASSERT_EQ(rename((dir / "setup.exe").c_str(), (dir / "first.exe").c_str()), 0);
  ASSERT_EQ(Automatic(project, "-a -e " + (dir / "notes.dat")), 0) << Err;
  EXPECT_EQ(ReadAll(dir / "setup.exe"), first);
  Bytes installer = RecordIn(dir / "setup.exe", "INSTALLER", InstallerRecordSize);
  EXPECT_EQ(installer[InstallerAction], ActionReadme);
  // The record keeps the last 63 characters, so the ending survives: of the 70 characters the
  // first 7 are dropped, leaving 59 letters and .txt.
  EXPECT_EQ(Text(installer, InstallerReadme, InstallerReadmeWidth), long_name.substr(long_name.size() - 63));
  EXPECT_EQ(Text(installer, InstallerExtraName, InstallerExtraNameWidth), "notes.dat");
  Bytes saver = RecordIn(dir / "setup.exe", "SCRSAVER", SaverRecordSize);
  EXPECT_EQ(LoadI32(saver.data() + SaverLinkX), -1) << "no web link on the user's picture";
  // The stored LinkPos2 is still written when the link is switched off; the -1 in the X field
  // alone marks that there is none.
  EXPECT_EQ(LoadI32(saver.data() + SaverLinkY), 9);
  // The setting and the record count differently: InteractiveSaver=1 in the INI file becomes 3 in
  // the saver's record.
  EXPECT_EQ(saver[SaverInteractive], 3);
  CommandResult installed = Install(dir / "setup.exe", dir / "t");
  ASSERT_EQ(installed.Status, 0) << installed.Err;
  // The readme is installed under the shortened name from the record, with its contents whole.
  EXPECT_EQ(ReadAll(dir / ("t/" + long_name.substr(long_name.size() - 63))), ReadAll(dir / long_name));
  EXPECT_EQ(ReadAll(dir / "t/notes.dat"), ReadAll(dir / "notes.dat"));
}

// The suffix puts Compressed or Plain into the test's name, so a failure shows which kind of
// installer it was.
INSTANTIATE_TEST_SUITE_P(Compression, BuildBothWays, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Compressed" : "Plain"; });

// The record swaps two of the setting's values: PostInstall 1 is stored as 2 and 2 as 1, while 0
// stays 0. Code that copied the setting straight into the record would run the wrong action after
// an install.
TEST_F(Build, ActionAfterInstallIsCountedTheInstallersWay) {
  struct Case {
    int PostInstall;
    int Byte;
  } cases[] = {{0, 0}, {1, 2}, {2, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(Automatic("PostInstall=" + std::to_string(c.PostInstall) + "\n"), 0) << Err;
    EXPECT_EQ(RecordIn(dir / "setup.exe", "INSTALLER", InstallerRecordSize)[InstallerAction], c.Byte)
        << c.PostInstall;
  }
}

TEST_F(Build, ACompressedInstallerIsTheSameForEveryThreadCount) {
  // The settings records are injected into the programs' bytes while they
  // are read, on the calling thread, whatever searches the matches.
  Bytes alone;
  // The first round, with one thread, makes the installer that the rounds with 3 and 8 threads are
  // compared with.
  for (const char* threads : {"1", "3", "8"}) {
    setenv("LUMIVERT_THREADS", threads, 1);
    int status = Automatic("CompressInstaller=1\n");
    // The variable is removed before the status is checked, because a failing ASSERT leaves the
    // test at once and would otherwise pass the thread count on to later tests.
    unsetenv("LUMIVERT_THREADS");
    ASSERT_EQ(status, 0) << Err;
    Bytes installer = ReadAll(dir / "setup.exe");
    if (alone.empty()) {
      alone = installer;
      // An empty first file would make the next round take itself as the reference, so the test
      // stops here instead.
      ASSERT_FALSE(alone.empty());
    } else {
      EXPECT_TRUE(installer == alone) << threads << " threads";
    }
  }
}

// The same movie is built in two folders with different file permissions in force. The installer's
// bytes may depend on neither; only the mode of the file follows the umask.
TEST_F(Build, TwoFoldersTwoUmasksOneInstaller) {
  ScratchDir other;
  std::string a = dir / "a.exe";
  std::string b = other / "b.exe";
  WriteAll(other / "MOVIE.EXE", projector_);
  // Each run gets a configuration folder of its own, so settings stored by the first cannot reach
  // the second.
  std::string env = "XDG_CONFIG_HOME=" + Quote(dir / "c1") + " ";
  CommandResult first = RunCommand("cd " + Quote(dir.Path()) + " && umask 022 && " + env + Quote(LUMIVERT_PROGRAM) +
                                   " -a -p MOVIE.EXE");
  std::string env2 = "XDG_CONFIG_HOME=" + Quote(other / "c2") + " ";
  CommandResult second = RunCommand("cd " + Quote(other.Path()) + " && umask 077 && " + env2 +
                                    Quote(LUMIVERT_PROGRAM) + " -a -p MOVIE.EXE");
  ASSERT_EQ(first.Status, 0) << first.Err;
  ASSERT_EQ(second.Status, 0) << second.Err;
  // No installer name is given, so both runs write the default install.run.
  EXPECT_EQ(ReadAll(dir / "install.run"), ReadAll(other / "install.run"));
  struct stat s1, s2;
  ASSERT_EQ(stat((dir / "install.run").c_str(), &s1), 0);
  ASSERT_EQ(stat((other / "install.run").c_str(), &s2), 0);
  // An executable starts from mode 0777 and the umask takes bits away: 022 leaves 0755, and 077
  // leaves 0700. A temporary file's private mode must therefore not be carried over to the
  // finished installer.
  EXPECT_EQ(s1.st_mode & 0777, 0755u);
  EXPECT_EQ(s2.st_mode & 0777, 0700u);
}

// One way a build can fail, and what it has to print. Name also selects the setup in the test
// body, so it must match one of the strings compared there.
struct FailureCase {
  const char* Name;
  const char* Message;
  const char* Advice;              // what the line naming the file says to do
  const char* NotShown = nullptr;  // a message that must not come before it
};

class BuildFailure : public Build, public ::testing::WithParamInterface<FailureCase> {};

// Whatever goes wrong, the build must exit with 1, print both the error and the advice, leave no
// temporary behind, and not touch an installer that is already there.
TEST_P(BuildFailure, ReportsLeavesNothingAndKeepsTheOldInstaller) {
  const FailureCase& c = GetParam();
  std::string projector = dir / "MOVIE.EXE";
  std::string installer = dir / "setup.exe";
  std::string name = c.Name;
  if (name == "missing projector") {
    projector = dir / "none.exe";
  } else if (name == "flash projector") {
    Bytes flash = projector_;
    // The mark goes eight bytes before the end of the file, where a Flash projector has it; the
    // last four bytes stay as they were.
    StoreU32(flash.data() + flash.size() - 8, 0xFA123456u);
    projector = dir / "flash.exe";
    WriteAll(projector, flash);
  } else if (name == "name of 64 characters") {
    // 60 letters and .exe make exactly 64 characters, which is already too long.
    projector = dir / (std::string(60, 'p') + ".exe");
    WriteAll(projector, projector_);
  } else if (name == "name not ending in exe") {
    projector = dir / "movie.dir";
    WriteAll(projector, projector_);
  } else if (name == "unwritable folder") {
    // A path that leads through a regular file cannot be created by anyone. A folder with its
    // write permission removed would not stop root, so the case would fail when the tests run as
    // root.
    WriteText(dir / "file", "a file, not a folder");
    installer = dir / "file/setup.exe";
  } else if (name == "name not ending in exe and no folder for the output") {
    // The output is made before the records are filled.
    projector = dir / "extra.dat";
    WriteAll(projector, projector_);
    installer = "/nonexistent/dir/setup.exe";
  }
  // The old installer is put in place for every case, including those whose output goes somewhere
  // else.
  WriteText(dir / "setup.exe", "the old installer");
  WriteIni("ProjectorFile=" + projector + "\nInstaller=" + installer + "\n");
  EXPECT_EQ(Run("-a"), 1);
  EXPECT_NE(Err.find(c.Message), std::string::npos) << Err;
  // The line that names the file says what to do.
  EXPECT_NE(Err.find(std::string(": ") + c.Advice), std::string::npos) << Err;
  // In the last case both the projector's name and the output folder are wrong. That the name's
  // message is absent shows that the output was tried first and ended the build.
  if (c.NotShown != nullptr) {
    EXPECT_EQ(Err.find(c.NotShown), std::string::npos) << Err;
  }
  EXPECT_EQ(ReadAll(dir / "setup.exe"), Bytes({'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'i', 'n', 's', 't', 'a', 'l',
                                              'l', 'e', 'r'}));
  EXPECT_TRUE(NamesEndingIn(dir.Path(), ".T$$").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildFailure,
    ::testing::Values(FailureCase{"missing projector", "lumivert: Error opening projector: Error reading input file.",
                                  "give the path of the projector Director made (-pFILE)"},
                      FailureCase{"flash projector", "lumivert: Lumivert: This is not a Director projector.",
                                  "it is a Flash projector, not a Director projector: give the projector"},
                      FailureCase{"name of 64 characters", "lumivert: File name too long: Error reading input file.",
                                  "give the projector a shorter name"},
                      FailureCase{"name not ending in exe", "lumivert: File name not EXE: Error reading input file.",
                                  "give the projector Director made (its name ends in .exe)"},
                      FailureCase{"unwritable folder", "lumivert: Lumivert: Can't create the installer file.",
                                  "choose a folder you may write to"},
                      FailureCase{"name not ending in exe and no folder for the output",
                                  "lumivert: Lumivert: Can't create the installer file.",
                                  "choose a folder you may write to", "File name not EXE"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) {
      std::string n = p.param.Name;
      // Test names may hold only letters, digits and underscores, so "missing projector" becomes
      // missing_projector. The cast is needed because isalnum is undefined for a negative char.
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST_F(Build, PicturesThatCannotBeUsed) {
  // Unsuitable pictures are dropped at load: the build goes on with the
  // default settings screen and without a preview.
  WriteAll(dir / "deep.bmp", MakeBmp(50, 50, 24));
  // The same unsuitable picture is given for both uses, and the build still succeeds. The entries
  // below show the result: SETTING is there with the default picture, and PREVIEW is not.
  ASSERT_EQ(Automatic("SettingsPicture=" + (dir / "deep.bmp") + "\nPreviewPicture=" + (dir / "deep.bmp") +
                      "\nUsePreviewPicture=1\n"),
            0)
      << Err;
  EXPECT_EQ(EntryNames(dir / "setup.exe"),
            std::vector<std::string>({"INSTALLER", "DLL", "ICON", "SCRSAVER", "SETTING", "PROJECTOR", "STARTER", "CHECKSUMS"}));

  // A picture that cannot be opened by the time the build runs stops it.
  ResetRunState();
  // From here on the test calls BuildInstaller directly, so it prepares by hand the console, the
  // texts and the global settings. Going through the INI file would not do, because a picture that
  // cannot be used is already dropped when the settings are loaded.
  ui::headless::Reset();
  ui::headless::UseConsole(true);
  UnpackRecord(DefaultTextsRecord.data());
  CopyText(Settings.ProjectorFile, (dir / "MOVIE.EXE").c_str(), 256);
  CopyText(Settings.Installer, (dir / "other.exe").c_str(), 256);
  // No such file is made, so the build meets a path that it cannot open.
  CopyText(Settings.PreviewPicture, (dir / "vanished.bmp").c_str(), 256);
  Settings.UsePreviewPicture = 1;
  AutoMode = 1;
  testing::internal::CaptureStderr();
  BuildInstaller(0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error opening BMP: Error reading input file."), std::string::npos) << err;
  EXPECT_NE(err.find("vanished.bmp: cannot be opened"), std::string::npos) << err;
  // The build stopped before anything appeared under the installer's final name.
  EXPECT_FALSE(Exists(dir / "other.exe"));
  EXPECT_TRUE(NamesEndingIn(dir.Path(), ".T$$").empty());
}

TEST_F(Build, TheExeEndingAtItsBoundary) {
  // The records take a projector named only ".exe"; the installer's
  // temporary name keeps nothing of a name that is only ".exe". The
  // temporary's name starts with the prefix, then six random characters and
  // ".T$$" follow.
  struct Case {
    // Traced through both rules: a.Exe is accepted in any case and loses its ending, giving "a.";
    // .exe is accepted by the records but keeps its whole name, giving ".exe."; exe has no dot, so
    // the records refuse it and the prefix is "exe.".
    const char* Name;
    int RecordsFilled;
    const char* Temporary;
  } cases[] = {{"MOVIE.EXE", 1, "MOVIE."}, {"a.Exe", 1, "a."},       {".exe", 1, ".exe."},
               {"exe", 0, "exe."},         {"movie.dir", 0, "movie.dir."}};
  for (const Case& c : cases) {
    ResetRunState();
    ui::headless::Reset();
    ui::headless::UseConsole(true);
    // The test makes no file at this path, so the result of FillInstallerRecord rests on the name
    // and not on what can be read there.
    CopyText(Settings.ProjectorFile, (std::string("/m/") + c.Name).c_str(), 256);
    CopyText(Settings.Installer, c.Name, 256);
    testing::internal::CaptureStderr();
    BuildInputs inputs = TakeBuildInputs();
    EXPECT_EQ(FillInstallerRecord(&inputs), c.RecordsFilled) << c.Name;
    // Ends the capture and drops the text. Refused names may print an error, and the next round
    // can start its own capture only after this one has ended.
    testing::internal::GetCapturedStderr();
    char prefix[64];
    TempInstallerPrefix(Settings.Installer, prefix, sizeof prefix);
    EXPECT_STREQ(prefix, c.Temporary) << c.Name;
  }
}

// An installer whose name does not end in .exe replaces the existing file just the same, and its
// temporary goes too.
TEST_F(Build, NonExeInstallerNameGoesThroughATemporaryName) {
  WriteText(dir / "setup.bin", "old");
  WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.bin") + "\n");
  ASSERT_EQ(Run("-a"), 0) << Err;
  // Eight is the full set of a plain Linux project, from INSTALLER to CHECKSUMS; the old text file
  // would give none.
  EXPECT_EQ(EntryNames(dir / "setup.bin").size(), 8u);
  EXPECT_TRUE(NamesEndingIn(dir.Path(), ".T$$").empty());
}

TEST_F(Build, ACompressedBuildOnATerminalShowsAProgressLine) {
  WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\nCompressInstaller=1\n");
  // script gives the program a terminal; what it wrote there comes out.
  CommandResult r = RunCommand("script -qec " + Quote(Quote(LUMIVERT_PROGRAM) + " -a") + " /dev/null");
  // The e option makes script pass on the program's exit status, so this is the status of the
  // build. The program's path is quoted twice above, once for the shell that starts script and
  // once for the shell that script starts.
  ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
  // The leading carriage return shows that the line is redrawn in place, and the 100% that it is
  // carried on to the end.
  EXPECT_NE(r.Out.find("\rlumivert: Compressing installer... 100%"), std::string::npos) << r.Out;
  EXPECT_TRUE(Exists(dir / "setup.exe"));
}

TEST_F(Build, InterruptedBuildLeavesNothingAndAKilledOneATemporaryThatSaysWhatItIs) {
  // A build big enough to be caught in the middle.
  WriteAll(dir / "BIG.EXE", MakeProjector(40 * 1000 * 1000, 3));
  WriteText(dir / "install.run", "the old installer");
  // Sets no installer path, so the build aims at the default install.run, where the old installer
  // lies.
  WriteIni("CompressInstaller=1\n");
  // SIGTERM can be handled by the program and SIGKILL cannot, so the two rounds expect different
  // things to be left in the folder.
  for (int signal_number : {SIGTERM, SIGKILL}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The list of arguments needs a null pointer at its end; the cast gives it pointer type,
      // which a variable argument list does not do by itself.
      execl(LUMIVERT_PROGRAM, LUMIVERT_PROGRAM, "-a", "-p", (dir / "BIG.EXE").c_str(), static_cast<char*>(nullptr));
      // Reached only if the program could not be started. _exit leaves the child without running
      // the exit handlers it inherited from the test process.
      _exit(127);
    }
    // Wait until the temporary file exists, then interrupt.
    for (int i = 0; i < 200 && NamesEndingIn(dir.Path(), ".T$$").empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The wait lasts at most 200 times 10 ms, about two seconds. Exactly one temporary must exist
    // now, or the signal would not hit a build that is writing.
    ASSERT_EQ(NamesEndingIn(dir.Path(), ".T$$").size(), 1u) << "the build did not start writing";
    kill(pid, signal_number);
    int status = 0;
    waitpid(pid, &status, 0);
    // The program must die of the signal itself. One that cleaned up after SIGTERM and then left
    // with an ordinary exit code would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    // "the old installer" is 17 characters long, so the file has not been replaced or cut short.
    EXPECT_EQ(ReadAll(dir / "install.run").size(), 17u) << "the old installer stays";
    std::vector<std::string> left = NamesEndingIn(dir.Path(), ".T$$");
    if (signal_number == SIGTERM) {
      EXPECT_TRUE(left.empty());
    } else {
      // Nothing can clean up after SIGKILL: what is left is named as the
      // installer's temporary, "install." and six characters, ".T$$".
      ASSERT_EQ(left.size(), 1u);
      // The pattern is 18 characters: 8 for "install.", 6 random ones and 4 for the ending.
      EXPECT_EQ(left[0].size(), std::string("install.XXXXXX.T$$").size()) << left[0];
      EXPECT_EQ(left[0].rfind("install.", 0), 0u) << left[0];
      // The test removes the file itself, as the program had no chance to.
      std::remove((dir / left[0]).c_str());
    }
  }
}

TEST_F(Build, DamagedInstallersRefuseToInstall) {
  ASSERT_EQ(Automatic("CompressInstaller=1\n"), 0) << Err;
  Bytes good = ReadAll(dir / "setup.exe");
  GlueOpen((dir / "setup.exe").c_str());
  const GlueEntry* projector = GlueFind("PROJECTOR", FindData);
  ASSERT_NE(projector, nullptr);
  // Aims at the middle of the projector's stored bytes, away from the archive's own tables. It is
  // worked out before the reader is closed, because the pointer belongs to the open archive.
  size_t inside = EntryOffset(*projector) + static_cast<size_t>(EntryStoredSize(*projector)) / 2;
  GlueClose(GlueReaderHandle());
  struct Case {
    const char* What;
    Bytes File;
  };
  Bytes flipped = good;
  // Changes a single bit, so the file keeps its length and only a check of the contents can
  // notice.
  flipped[inside] ^= 0x10;
  // Takes the last 100 bytes away, which damages the end of the file and leaves the start
  // runnable.
  Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() - 100));
  for (const Case& c : {Case{"flipped byte", flipped}, Case{"truncated", cut}}) {
    std::string copy = dir / "copy.exe";
    WriteAll(copy, c.File);
    // The copy is started as a program below, so it needs permission to be executed.
    chmod(copy.c_str(), 0755);
    std::string target = dir / "target";
    CommandResult r = Install(copy, target);
    EXPECT_EQ(r.Status, 1) << c.What << r.Out << r.Err;
    EXPECT_NE(r.Err.find("The screensaver could not be installed."), std::string::npos) << c.What << r.Err;
    // Even the target folder must be gone, not just the files in it.
    EXPECT_FALSE(Exists(target)) << c.What << ": nothing is left installed";
    // With --check the installer reports the same damage through its exit status.
    CommandResult check = RunCommand(Quote(copy) + " --check");
    EXPECT_EQ(check.Status, 1) << c.What;
  }
}

TEST_F(Build, InstallerQuestionsAndItsOwnArchive) {
  ASSERT_EQ(Automatic("MsgActive=11111\nMsgQuestion=Install MOVIE now?\n"), 0) << Err;
  CommandResult declined = RunCommand("echo no | " + Quote(dir / "setup.exe") + " --target " + Quote(dir / "t"));
  // Status 2 stands for an install that the user declined, apart from the 1 of a failed one.
  // Nothing may have been created by then.
  EXPECT_EQ(declined.Status, 2);
  EXPECT_NE(declined.Out.find("Install MOVIE now? [Yes/No]"), std::string::npos) << declined.Out;
  EXPECT_FALSE(Exists(dir / "t"));
  CommandResult accepted = RunCommand("echo y | " + Quote(dir / "setup.exe") + " --target " + Quote(dir / "t"));
  EXPECT_EQ(accepted.Status, 0) << accepted.Err;
  EXPECT_TRUE(Exists(dir / "t/MOVIE.exe"));

  // The installer program straight from the build, whose record was never
  // written: incomplete.
  CommandResult bare = RunCommand(Quote(LUMIVERT_INSTALLER) + " --yes --target " + Quote(dir / "u"));
  // An installer without a filled record also ends with 2, so it is the message that tells this
  // from a declined install.
  EXPECT_EQ(bare.Status, 2);
  EXPECT_NE(bare.Err.find("incomplete"), std::string::npos) << bare.Err;
}

// --- The screensaver made known to the desktop, and forgotten again ------------

// A settings file as xscreensaver-settings writes it, with three hacks.
const char* const UserXScreenSaver =
    "# XScreenSaver Preferences File\n"
    "timeout:\t\t0:10:00\n"
    "mode:\t\tone\n"
    "selected:\t2\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "\t\t\t\tqix --root\t\t\t    \\n\n"
    "\n"
    "pointerHysteresis:\t10\n";

// Adds to the build fixture what an install into a desktop needs: a home folder, a projector
// marked as a Windows program, a wine to play it and one finished installer, setup.exe. The
// members Settings and Text hide the global ones of the same names inside these tests.
class Registration : public Build {
 protected:
  void SetUp() override {
    Build::SetUp();
    // A Windows program: the MS-DOS header names a PE header of a 32-bit one.
    const uint8_t pe[] = {0x40, 0, 0, 0, 'P', 'E', 0, 0, 0x4C, 0x01};
    // The first four bytes are the little-endian number 0x40, stored at 0x3C, where the MS-DOS
    // header keeps the position of the PE header. The other six go to 0x40: the PE signature and
    // the machine number 0x014C of 32-bit x86.
    std::copy(pe, pe + 4, projector_.begin() + 0x3C);
    std::copy(pe + 4, pe + sizeof pe, projector_.begin() + 0x40);
    // Build::SetUp has already written the projector without these bytes, so it is written again
    // before the installer is built from it.
    WriteAll(dir / "MOVIE.EXE", projector_);
    ASSERT_EQ(Automatic("CompressInstaller=1\n"), 0) << Err;
    mkdir((dir / "home").c_str(), 0755);
    mkdir((dir / "bin").c_str(), 0755);
    // A wine of the test's own, found first on the PATH.
    WriteText(dir / "bin/wine", "#!/bin/sh\n");
    chmod((dir / "bin/wine").c_str(), 0755);
  }
  // The installer with these options and the test's PATH; into the default folder.
  CommandResult Installer(const std::string& options) {
    // The test's folder comes first on the PATH, so its wine wins over an installed one. "$PATH"
    // is left for the shell to expand, which keeps the system's own tools in reach.
    return RunCommand("PATH=" + Quote(dir / "bin") + ":\"$PATH\" " + Quote(dir / "setup.exe") + " " + options);
  }
  // Where the installer puts the screensaver when no --target is given.
  std::string Folder() { return dir / "data/lumivert/screensavers/MOVIE"; }
  std::string Entry() { return dir / "data/applications/screensavers/MOVIE.desktop"; }
  std::string Settings() { return Text(ReadAll(dir / "home/.xscreensaver")); }
  static std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
  // Every file and folder under the test's home and data folders.
  std::string Tree() { return RunCommand("cd " + Quote(dir.Path()) + " && find home data 2>/dev/null | sort").Out; }
};

TEST_F(Registration, InstallRegistersReinstallAddsNothingUninstallRestoresAll) {
  WriteText(dir / "home/.xscreensaver", UserXScreenSaver);
  // Taken after the user's settings file is written, so the comparison at the end expects that
  // file to be there again.
  std::string tree = Tree();

  CommandResult installed = Installer("--yes");
  ASSERT_EQ(installed.Status, 0) << installed.Out << installed.Err;
  std::string value;
  ASSERT_TRUE(ProgramsValue(Settings(), &value));
  std::string command = HackCommand(Folder() + "/MOVIE.scr");
  // HackNumber counts from one and gives 0 for a command that is not in the list. The new hack
  // goes to the end, so the numbers of the user's own hacks, and with them the "selected" line,
  // stay right.
  EXPECT_EQ(HackNumber(value, command), 4) << "after the user's three hacks: " << Settings();
  EXPECT_NE(Settings(), UserXScreenSaver) << "the list grew";
  // The first 72 characters run from the heading to the 2 of the "selected" line, all of it in
  // front of the list that the install changes.
  EXPECT_EQ(Settings().compare(0, 72, UserXScreenSaver, 72), 0) << "the user's settings stay";
  // The desktops that read screensaver entries run only the system's: an
  // install for one user writes none, and says how MATE gets it.
  EXPECT_FALSE(Exists(Entry()));
  EXPECT_EQ(Text(ReadAll(Folder() + "/" + RunnerFileName)), RunnerFileText(dir / "bin/wine"))
      << "a Windows projector plays through the wine that was found";
  EXPECT_NE(installed.Out.find("added to xscreensaver's list"), std::string::npos) << installed.Out;

  std::string once = Settings();
  CommandResult again = Installer("--yes");
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(Settings(), once) << "a reinstall adds nothing twice";

  CommandResult declined = RunCommand("echo n | " + Quote(dir / "setup.exe") + " --uninstall");
  // Declining an uninstall gives the same status 2 as declining an install, and the screensaver
  // stays.
  EXPECT_EQ(declined.Status, 2) << declined.Out << declined.Err;
  EXPECT_TRUE(Exists(Folder() + "/MOVIE.scr"));
  CommandResult removed = Installer("--uninstall --yes");
  ASSERT_EQ(removed.Status, 0) << removed.Out << removed.Err;
  EXPECT_EQ(Settings(), UserXScreenSaver) << "the user's file, byte for byte";
  // The names of all files and folders are compared, so an empty folder left behind would be
  // noticed too.
  EXPECT_EQ(Tree(), tree) << "nothing of the screensaver is left";
  CommandResult twice = Installer("--uninstall --yes");
  // A second uninstall is an error with status 1, and the message names the folder that was
  // searched.
  EXPECT_EQ(twice.Status, 1);
  EXPECT_NE(twice.Err.find("is not installed in " + Folder()), std::string::npos) << twice.Err;
}

TEST_F(Registration, UninstallKeepsWhatTheUserChangedSince) {
  WriteText(dir / "home/.xscreensaver", UserXScreenSaver);
  ASSERT_EQ(Installer("--yes").Status, 0);
  std::string changed = Settings();
  // The timeout is changed after the install. The uninstall therefore has to take out its own hack
  // from the file as it is now; putting back a copy saved at install time would lose the user's
  // change.
  changed.replace(changed.find("0:10:00"), 7, "0:20:00");
  WriteText(dir / "home/.xscreensaver", changed);
  // A desktop entry the user made their own is not the installer's to remove.
  RunCommand("mkdir -p " + Quote(dir / "data/applications/screensavers"));
  // The entry lies at the very path where an installer's entry would be, but its contents are the
  // user's own.
  WriteText(Entry(), "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
  ASSERT_EQ(Installer("--uninstall --yes").Status, 0);
  std::string expected = UserXScreenSaver;
  // What should remain is the original file with the new timeout and nothing else changed.
  expected.replace(expected.find("0:10:00"), 7, "0:20:00");
  EXPECT_EQ(Settings(), expected);
  EXPECT_TRUE(Exists(Entry()));
  EXPECT_FALSE(Exists(Folder()));
}

TEST_F(Registration, ANewSettingsFileKeepsXScreenSaversOwnHacks) {
  std::vector<std::string> defaults = MachineDefaultHacks();
  if (defaults.empty()) GTEST_SKIP() << "xscreensaver is not installed";
  std::string tree = Tree();
  ASSERT_EQ(Installer("--yes").Status, 0);
  std::string value;
  ASSERT_TRUE(ProgramsValue(Settings(), &value));
  // A "programs" list in the user's file takes the place of xscreensaver's defaults, so a new file
  // has to hold all of them and the one that was added. With the movie alone in it the user would
  // lose the others.
  EXPECT_EQ(SplitHacks(value).size(), defaults.size() + 1);
  EXPECT_EQ(HackNumber(value, HackCommand(Folder() + "/MOVIE.scr")), static_cast<int>(defaults.size()) + 1);
  ASSERT_EQ(Installer("--uninstall --yes").Status, 0);
  EXPECT_FALSE(Exists(dir / "home/.xscreensaver")) << "the file the install made goes with it";
  EXPECT_EQ(Tree(), tree);
}

// A screensaver whose path xscreensaver cannot run as it is (a blank in its
// name): the hack runs a launcher of a plain name, which the uninstall takes
// away again with the folder made for it.
TEST_F(Registration, APathWithABlankIsRunThroughALauncher) {
  WriteText(dir / "home/.xscreensaver", UserXScreenSaver);
  std::string tree = Tree();
  WriteAll(dir / "My Movie.EXE", ReadAll(dir / "MOVIE.EXE"));
  // Replaces the setup.exe that SetUp built with one for the movie whose name has a blank.
  WriteIni("ProjectorFile=" + (dir / "My Movie.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\n");
  ASSERT_EQ(Run("-a"), 0) << Err;
  ASSERT_EQ(Installer("--yes").Status, 0);
  std::string saver = dir / "data/lumivert/screensavers/My Movie/My Movie.scr";
  std::string launcher = LauncherPath("My Movie");
  // The blank becomes a hyphen in the launcher's name. Finding the text at position 0 means that
  // the path starts with it.
  EXPECT_EQ(launcher.rfind(dir / "data/lumivert/hacks/My-Movie-", 0), 0u) << launcher;
  char target[4096] = {};
  // readlink does not write a terminator. The buffer is filled with zeros and one byte is held
  // back, so the text always ends.
  ASSERT_GT(readlink(launcher.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), saver);
  std::string value;
  ASSERT_TRUE(ProgramsValue(Settings(), &value));
  EXPECT_EQ(HackNumber(value, HackCommand(launcher)), 4) << Settings();
  EXPECT_NE(Settings().find("\"My Movie\"  " + launcher + " --root"), std::string::npos) << Settings();
  ASSERT_EQ(Installer("--uninstall --yes").Status, 0);
  EXPECT_EQ(Settings(), UserXScreenSaver);
  EXPECT_EQ(Tree(), tree);
}

// An install by an earlier installer listed the path in quotes, which
// xscreensaver cannot run: a reinstall puts the plain form in its place in
// the list, once, and the uninstall still gives the user's file back.
TEST_F(Registration, AReinstallMendsAQuotedHack) {
  WriteText(dir / "home/.xscreensaver", UserXScreenSaver);
  ASSERT_EQ(Installer("--yes").Status, 0);
  std::string saver = Folder() + "/MOVIE.scr";
  std::string settings = Settings();
  // The earlier state is made by installing normally and then rewriting the command in both places
  // that hold it, the settings file and the manifest in the installed folder.
  settings.replace(settings.find(HackCommand(saver)), HackCommand(saver).size(), QuotedHackCommand(saver));
  WriteText(dir / "home/.xscreensaver", settings);
  std::string manifest = Text(ReadAll(Folder() + "/" + ManifestName));
  manifest.replace(manifest.find("XScreenSaverCommand=" + HackCommand(saver)),
                   std::string("XScreenSaverCommand=" + HackCommand(saver)).size(),
                   "XScreenSaverCommand=" + QuotedHackCommand(saver));
  WriteText(Folder() + "/" + ManifestName, manifest);
  ASSERT_EQ(Installer("--yes").Status, 0);
  std::string value;
  ASSERT_TRUE(ProgramsValue(Settings(), &value));
  EXPECT_EQ(HackNumber(value, HackCommand(saver)), 4);
  EXPECT_EQ(HackNumber(value, QuotedHackCommand(saver)), 0);
  // Three hacks of the user and one of the installer: the quoted command was replaced and not
  // joined by a second one.
  EXPECT_EQ(SplitHacks(value).size(), 4u);
  ASSERT_EQ(Installer("--uninstall --yes").Status, 0);
  EXPECT_EQ(Settings(), UserXScreenSaver);
}

// An earlier installer wrote a desktop entry of the user's, which MATE lists
// but never runs: a reinstall takes it away with the folders made for it.
TEST_F(Registration, AReinstallTakesAwayAnEarlierUsersDesktopEntry) {
  std::string tree = Tree();
  ASSERT_EQ(Installer("--yes").Status, 0);
  std::string folder = dir / "data/applications/screensavers";
  ASSERT_EQ(RunCommand("mkdir -p " + Quote(folder)).Status, 0);
  // The entry has the installer's own text, unlike the user's entry in
  // UninstallKeepsWhatTheUserChangedSince, which has to stay.
  WriteText(Entry(), DesktopEntryText("MOVIE", Folder() + "/MOVIE.scr", Folder()));
  std::string manifest = Text(ReadAll(Folder() + "/" + ManifestName));
  // The manifest is given the lines that tell of the entry and of the two folders made for it, the
  // outer folder first. The reinstall can then remove both folders along with the file.
  WriteText(Folder() + "/" + ManifestName, manifest + "DesktopEntry=" + Entry() + "\nDesktopMadeFolder=" +
                                               (dir / "data/applications") + "\nDesktopMadeFolder=" + folder + "\n");
  CommandResult again = Installer("--yes");
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_FALSE(Exists(dir / "data/applications"));
  ASSERT_EQ(Installer("--uninstall --yes").Status, 0);
  EXPECT_EQ(Tree(), tree);
}

TEST_F(Registration, OptionsOfTheInstaller) {
  struct Case {
    std::string Options;
    int Status;
    std::string Out;
    std::string Err;
  };
  // The order matters: the uninstall cases need a home where nothing is installed yet, so the case
  // that really installs comes last. Options that appear more than once check different parts of
  // the same output.
  const Case cases[] = {
      {"--target", 1, "", "--target needs the folder"},
      {"--target=", 1, "", "--target needs the folder"},
      {"--uninstall --yes", 1, "", "is not installed in"},
      {"--uninstall --yes", 1, "", "The screensaver \"MOVIE\" could not be removed.\n"},
      {"--info", 0, "Movie plays:   through " + (dir / "bin/wine") + "\n", ""},
      {"--info", 0, "Made known in: " + (dir / "home/.xscreensaver") + "\n", ""},
      {"--info", 0, "Screensaver:   MOVIE", ""},
      {"--info", 0, "compressed  MOVIE.exe", ""},
      {"--info", 0, "Unpacking  \"Unpacking the screensaver, please wait...\"", ""},
      {"--quiet --yes", 0, "", ""},
  };
  for (const Case& c : cases) {
    CommandResult r = Installer(c.Options);
    EXPECT_EQ(r.Status, c.Status) << c.Options << r.Out << r.Err;
    // An empty expected text is found in any output, so a case that leaves Out or Err empty does
    // not check that stream.
    EXPECT_NE(r.Out.find(c.Out), std::string::npos) << c.Options << ": " << r.Out;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Options << ": " << r.Err;
    if (c.Options == "--quiet --yes") {
      EXPECT_EQ(r.Out, "") << "quiet prints only errors";
      EXPECT_TRUE(Exists(Folder() + "/MOVIE.scr"));
    }
  }
}

// The command the installer gives for an install (here an uninstall) for
// all users (sudo sh FILE ...) names its file as sh reads it, whatever the
// file's name: sh given the word prints the path of the file the user
// started. The failure says that it could not be removed.
TEST_F(Registration, TheCommandItGivesNamesItsFile) {
  int uid = -1, gid = -1;
  std::string user;
  if (!VictimUser(&uid, &gid, &user)) GTEST_SKIP() << "no unprivileged user can be made here (not root)";
  std::string downloads = dir / "downloads";
  mkdir(downloads.c_str(), 0755);
  // The command below runs as another user, who must be able to pass through the scratch folder to
  // reach the file.
  chmod(dir.Path().c_str(), 0755);
  // A plain name, one with a blank, and one with a quote, a dollar sign and brackets, which sh
  // would take apart or expand if the installer did not quote them.
  for (const std::string name : {"setup.run", "My Movie.run", "it's $HOME (1).run"}) {
    SCOPED_TRACE(name);
    std::string file = downloads + "/" + name;
    ASSERT_EQ(RunCommand("cp " + Quote(dir / "setup.exe") + " " + Quote(file)).Status, 0);
    CommandResult r = RunCommand("cd " + Quote(downloads) + " && setpriv --reuid=" + std::to_string(uid) +
                                 " --regid=" + std::to_string(gid) + " --clear-groups env -i HOME=/nonexistent " +
                                 "PATH=/usr/bin:/bin sh " + Quote("./" + name) + " --all-users --uninstall --text");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("The screensaver \"MOVIE\" could not be removed.\n"), std::string::npos) << r.Err;
    const std::string opening = "needs root: run \"sudo sh ", closing = " --all-users --uninstall\"\n";
    // The closing text is searched from the end and the opening from the start, so what lies
    // between is the whole quoted file name, whatever characters it has.
    size_t at = r.Err.find(opening), end = r.Err.rfind(closing);
    ASSERT_TRUE(at != std::string::npos && end != std::string::npos && end > at) << r.Err;
    std::string word = r.Err.substr(at + opening.size(), end - at - opening.size());
    // The word goes into the command exactly as the installer printed it. The file was started as
    // ./name, yet the result must be its full path, so the advice works from any folder.
    EXPECT_EQ(RunCommand("printf '%s' " + word).Out, file) << word;
  }
}

// A folder given from the current folder: what the hosts run (the hack, the
// idle starter's list, the launcher's link) names the screensaver by its whole
// path, so that it runs from wherever they start it; the same words remove it.
TEST_F(Registration, AFolderFromTheCurrentFolderIsRegisteredByItsWholePath) {
  std::string tree = Tree();
  // The leading ./ and the doubled slash at the end must not show up in any of the paths
  // registered below.
  CommandResult installed = Installer("--yes --target ./saver//");
  ASSERT_EQ(installed.Status, 0) << installed.Err;
  std::string saver = dir / "saver/MOVIE.scr";
  EXPECT_NE(Settings().find("\"MOVIE\"  " + saver + " --root"), std::string::npos) << Settings();
  // The line breaks on both sides make sure that the path is the whole value of its line and not
  // part of a longer one.
  EXPECT_NE(Text(ReadAll(dir / "cfg/lumivert/idle-starter.conf")).find("\nSaver=" + saver + "\n"), std::string::npos);
  EXPECT_NE(installed.Out.find("is in " + (dir / "saver") + "\n"), std::string::npos) << installed.Out;
  // The folder is spelled differently from the install, and still has to be recognised as the same
  // one.
  CommandResult removed = Installer("--yes --uninstall --target saver");
  EXPECT_EQ(removed.Status, 0) << removed.Err;
  EXPECT_FALSE(Exists(dir / "saver"));
  EXPECT_EQ(Tree(), tree);
}

}  // namespace
