// The idle starter's parts that need no desktop: its settings file, the
// delay it takes from the desktop's blank delay, which desktop a session is,
// when an idle time that is asked for again and again counts as idle and as
// the user's return, and the autostart entry the installer writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/glue/glue.h"
#include "os/file.h"
#include "core/records/program_sets.h"
#include "programs/common/idle_desktop.h"
#include "programs/common/idle_settings.h"
#include "programs/idle_starter/hosts.h"
#include "programs/idle_starter/idle_watch.h"
#include "programs/installer/linux/idle_starter.h"
#include "support.h"

namespace {

// The two texts are compared to cover what the writer puts out, and the lists once more by
// themselves, because a list that the writer dropped would leave both texts equal.
TEST(IdleSettings, ReadsBackWhatWasWrittenAndRefusesWhatIsNotIt) {
  IdleSettings s;
  s.DelaySeconds = 270;
  s.Plays = "/h/a/A.scr";
  // The second path holds a blank, so a list that were split at blanks would come back with the
  // wrong entries.
  s.Savers = {"/h/a/A.scr", "/h/b b/B.scr"};
  s.Program = "/h/.local/share/lumivert/idle-starter/lumivert-idle-starter";
  s.Autostart = "/h/.config/autostart/lumivert-idle-starter.desktop";
  s.MadeFolders = {"/h/.config", "/h/.config/autostart"};
  IdleSettings back;
  ASSERT_EQ(ParseIdleSettings(IdleSettingsText(s), &back), 1);
  EXPECT_EQ(IdleSettingsText(back), IdleSettingsText(s));
  EXPECT_EQ(back.Savers, s.Savers);
  EXPECT_EQ(back.MadeFolders, s.MadeFolders);

  // Nothing plays, as the user chose: "Plays=" stays empty and is kept.
  s.Plays.clear();
  // The same object is parsed into again and still holds "/h/a/A.scr" from the first round, so an
  // empty result shows that the parse sets the field and does not merely leave it alone.
  ASSERT_EQ(ParseIdleSettings(IdleSettingsText(s), &back), 1);
  EXPECT_EQ(back.Plays, "");
  EXPECT_NE(IdleSettingsText(s).find("\nPlays=\n"), std::string::npos);

  // A path with a line break would make a line of its own: it is left out.
  s.Savers.push_back("/h/x\nPlays=/bin/sh");
  ASSERT_EQ(ParseIdleSettings(IdleSettingsText(s), &back), 1);
  // Three savers went in and two come back. Plays is still empty, so the text after the line break
  // did not become a Plays line either.
  EXPECT_EQ(back.Savers.size(), 2u);
  EXPECT_EQ(back.Plays, "");

  // The return value tells the two outcomes apart: 1 for a text that was read, 0 for one that
  // lacks the header line.
  EXPECT_EQ(ParseIdleSettings("Plays=/bin/sh\n", &back), 0) << "no header: not the starter's file";
}

TEST(IdleSettings, ADelayOutsideTheOfferedRangeIsNone) {
  struct Case {
    const char* Line;
    int Seconds;
  };
  // Both ends of the range count as valid: 10 and 14400 (four hours) are kept, 9 and 14401 give 0.
  // Text after the number ("4 min"), an empty value, a negative one and one too large for a 32-bit
  // int give 0 as well.
  const Case cases[] = {
      {"Delay=270", 270}, {"Delay=10", 10},    {"Delay=14400", 14400}, {"Delay=9", 0},  {"Delay=14401", 0},
      {"Delay=-30", 0},   {"Delay=4 min", 0},  {"Delay=", 0},          {"Delay=99999999999", 0},
  };
  for (const Case& c : cases) {
    IdleSettings s;
    // A bad delay does not make the file invalid: the parse still returns 1 and only the delay is
    // 0. The lines end in CR LF here, so the carriage return must not count as part of the number.
    // Each case gets a fresh object, so no delay is left over from the case before.
    ASSERT_EQ(ParseIdleSettings(std::string("Lumivert-Idle-Starter=1\r\n") + c.Line + "\r\n", &s), 1);
    EXPECT_EQ(s.DelaySeconds, c.Seconds) << c.Line;
  }
}

TEST(IdleSettings, TheFileIsReplacedWholeThroughALinkAndAForeignFileIsNamed) {
  ScratchDir dir;
  std::string path = dir / "idle-starter.conf";
  IdleSettings s;
  bool exists = true;
  std::string error;
  // A file that is not there yet is no error: the result is 1 and exists tells the difference. The
  // flag starts as true, so the call itself must have cleared it.
  ASSERT_EQ(ReadIdleSettings(path, &s, &exists, &error), 1);
  EXPECT_FALSE(exists);

  // A settings file kept elsewhere and linked here: the link stays.
  std::string kept = dir / "kept.conf";
  // The link's target does not exist at this point, so the write has to create kept.conf through
  // the link.
  ASSERT_EQ(symlink(kept.c_str(), path.c_str()), 0);
  s.Savers = {"/h/A.scr"};
  s.Plays = "/h/A.scr";
  ASSERT_EQ(WriteIdleSettings(path, s, &error), 1) << error;
  struct stat st;
  // lstat looks at the link itself. With stat the check would see the file behind it and could not
  // tell whether the link was replaced.
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  IdleSettings back;
  ASSERT_EQ(ReadIdleSettings(path, &back, &exists, &error), 1) << error;
  EXPECT_TRUE(exists);
  EXPECT_EQ(back.Plays, "/h/A.scr");

  WriteText(dir / "other.conf", "[Section]\nDelay=30\n");
  // A foreign file gives 0, unlike the missing file above, and the message must carry its path so
  // that the user knows which file is meant.
  EXPECT_EQ(ReadIdleSettings(dir / "other.conf", &back, &exists, &error), 0);
  EXPECT_NE(error.find(dir / "other.conf"), std::string::npos) << error;
  EXPECT_NE(error.find("is not the idle starter's settings"), std::string::npos) << error;
}

TEST(IdleDelay, ALittleUnderTheDesktopsBlankDelay) {
  struct Case {
    int Blank, Start;
  };
  // A tenth earlier, at least a second, at most a minute; a desktop that
  // never blanks gets ten minutes.
  const Case cases[] = {{0, 600}, {1, 1}, {2, 1}, {8, 7}, {30, 27}, {300, 270}, {600, 540}, {3600, 3540}};
  // For 300 the tenth is 30, which gives 270. For 3600 it would be 360, so the limit of 60 holds
  // and gives 3540. For 8 it is below a second, so a whole second comes off and gives 7. A blank
  // delay of 1 stays 1, since taking a second off would leave 0.
  for (const Case& c : cases) EXPECT_EQ(DefaultIdleDelay(c.Blank), c.Start) << c.Blank;
  struct Printed {
    const char* Out;
    int Value;
    bool Known;
  };
  // What gsettings prints: the type has digits of its own.
  const Printed printed[] = {{"uint32 300\n", 300, true}, {"uint32 0\n", 0, true}, {"300", 300, true},
                             {"", 0, false}, {"No such schema\n", 0, false}, {"uint32 99999999999\n", 0, false}};
  for (const Printed& p : printed) {
    // The flag starts as the opposite of what is expected, so a call that never wrote it would
    // fail. It is needed because "uint32 0" and an unreadable answer both return 0.
    bool known = !p.Known;
    EXPECT_EQ(GsettingsUnsigned(p.Out, &known), p.Value) << p.Out;
    EXPECT_EQ(known, p.Known) << p.Out;
  }
  // Units that come to zero are left out: 45 has no minutes, and 3900 is one hour and five minutes
  // with no "0 s" behind it.
  EXPECT_EQ(DurationText(45), "45 s");
  EXPECT_EQ(DurationText(270), "4 min 30 s");
  EXPECT_EQ(DurationText(3900), "1 h 5 min");
}

TEST(IdleDesktop, TheSessionIsToldFromItsVariables) {
  struct Case {
    const char* Desktop;
    const char* Type;
    const char* Wayland;
    DesktopFamily Family;
    bool IsWayland;
  };
  // The desktop name may be one entry of a list parted by colons, and its case does not matter,
  // but it must match whole: "GNOMEish" is Other. Either sign is enough for Wayland, the type
  // "wayland" or a Wayland variable that is not empty; an empty one counts like one that is not
  // set.
  const Case cases[] = {
      {"GNOME", "wayland", "wayland-0", DesktopFamily::Gnome, true},
      {"ubuntu:GNOME", "x11", nullptr, DesktopFamily::Gnome, false},
      {"KDE", "wayland", nullptr, DesktopFamily::Kde, true},
      {"kde", nullptr, nullptr, DesktopFamily::Kde, false},
      {"sway", nullptr, "wayland-1", DesktopFamily::Other, true},
      {"MATE", "x11", "", DesktopFamily::Mate, false},
      {"XFCE", "x11", "", DesktopFamily::Other, false},
      {nullptr, nullptr, nullptr, DesktopFamily::Other, false},
      {"GNOMEish", nullptr, nullptr, DesktopFamily::Other, false},
  };
  for (const Case& c : cases) {
    DesktopSession s = SessionFrom(c.Desktop, c.Type, c.Wayland);
    // Streaming a null char pointer is undefined, so the rows without a desktop print a word
    // instead.
    EXPECT_EQ(s.Family, c.Family) << (c.Desktop ? c.Desktop : "(none)");
    EXPECT_EQ(s.Wayland, c.IsWayland) << (c.Desktop ? c.Desktop : "(none)");
  }
}

// A polled watch over the idle times given, one per question.
PolledIdleWatch Scripted(std::vector<int64_t> times) {
  size_t next = 0;
  // The times and the position are captured by value because both locals are gone once the watch
  // is returned, and the lambda is mutable so that it can move its position on. Past the last time
  // it returns false, which stands for a question that got no answer.
  return PolledIdleWatch("scripted", [times, next](int64_t* idle) mutable {
    if (next >= times.size()) return false;
    *idle = times[next++];
    return true;
  });
}

TEST(PolledIdleWatch, IdleOnceWhenTheDelayIsReachedActiveOnceWhenTheTimeFalls) {
  struct Case {
    const char* Name;
    std::vector<int64_t> Times;
    std::string Events;  // I idle, A active, . nothing
  };
  // With a delay of 5000, 4999 is not idle yet and 5000 is. Further times above the delay report
  // nothing new, and the first fall, 9000 to 200, reports the return once. In the second row the
  // time falls from 3000 to 100 before any idle event, so no return is reported.
  const Case cases[] = {
      {"reaches the delay, stays idle, comes back", {1000, 4999, 5000, 6000, 9000, 200, 300}, "..I..A."},
      {"comes back before the delay", {3000, 100, 4000, 5200}, "...I"},
      {"idle again after coming back", {5000, 7000, 10, 5001, 10}, "I.AIA"},
      {"an unanswered question changes nothing", {6000}, "I."},
  };
  for (const Case& c : cases) {
    PolledIdleWatch watch = Scripted(c.Times);
    watch.Arm(5000);
    std::string seen;
    // The loop runs over the expected events, not the times. The last row has two events for one
    // time, so its second step asks a question that is not answered.
    for (size_t i = 0; i < c.Events.size(); ++i) {
      IdleEvent e = watch.Step();
      seen += e == IdleEvent::Idle ? 'I' : e == IdleEvent::Active ? 'A' : '.';
    }
    EXPECT_EQ(seen, c.Events) << c.Name;
  }
  // The wait is what remains of the delay; then, while idle, short steps.
  PolledIdleWatch watch = Scripted({4200, 6000});
  watch.Arm(5000);
  watch.Step();
  // 5000 less the 4200 just read leaves 800 ms. The next step reads 6000, which is idle, and from
  // then on the wait is 1000 ms.
  EXPECT_EQ(watch.WaitMs(), 800);
  watch.Step();
  EXPECT_EQ(watch.WaitMs(), 1000);
}

TEST(IdleHosts, XScreenSaverListsTheProgramInItsProgramsOnly) {
  const std::string saver = "/h/.local/share/lumivert/screensavers/A/A.scr";
  // The programs are one value that runs over several lines, each carried on by a backslash at its
  // end, with a literal \n between the programs. The tested path stands in the second one, behind
  // a quoted name.
  const std::string listed = "timeout:\t0:10:00\nprograms:\t\\\n  maze --root \\n\\\n  'A' " + saver + " --root\\n\n";
  EXPECT_TRUE(XScreenSaverListsProgram(listed, saver));
  // The path occurs in the text here, but in a comment line ahead of the programs value, so a
  // plain search of the whole file would be wrong.
  EXPECT_FALSE(XScreenSaverListsProgram("# " + saver + "\nprograms:\tmaze --root\\n\n", saver));
  EXPECT_FALSE(XScreenSaverListsProgram("mode:\trandom\n", saver));
  // An empty path is found in every string, so it has to be refused by itself.
  EXPECT_FALSE(XScreenSaverListsProgram(listed, ""));
  // A program whose path xscreensaver cannot take is listed by its launcher,
  // a link to it; a link to another program is not it.
  ScratchDir dir;
  std::string blank = dir / "screensavers/My Movie/My Movie.scr", launcher = dir / "hacks/My-Movie-0a1b2c3d";
  // Real files are needed because a launcher is judged by where its link leads: one leads to the
  // saver, whose path has blanks, the other to /bin/true.
  ASSERT_EQ(RunCommand("mkdir -p " + Quote(dir / "screensavers/My Movie") + " " + Quote(dir / "hacks") + " && : > " +
                       Quote(blank) + " && ln -s " + Quote(blank) + " " + Quote(launcher) + " && ln -s /bin/true " +
                       Quote(dir / "hacks/other"))
                .Status,
            0);
  EXPECT_TRUE(XScreenSaverListsProgram("programs:\t\\\n  \"My Movie\"  " + launcher + " --root \\n\n", blank));
  EXPECT_TRUE(XScreenSaverListsProgram("programs:\t\"My Movie\"  " + launcher + " --root\\n\n", blank));
  EXPECT_FALSE(XScreenSaverListsProgram("programs:\t\"Other\"  " + (dir / "hacks/other") + " --root \\n\n", blank));
}

TEST(IdleStarterEntry, IsAValidAutostartEntryKnownAsOurs) {
  ScratchDir dir;
  // The folder name has a blank on purpose: the path must be in quotes in Exec, while TryExec
  // takes it bare.
  std::string program = dir / "data dir/lumivert/idle-starter/lumivert-idle-starter";
  std::string text = IdleStarterEntryText(program);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("Exec=\"" + program + "\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TryExec=" + program + "\n"), std::string::npos) << text;
  WriteText(dir / "lumivert-idle-starter.desktop", text);
  CommandResult valid = RunCommand("desktop-file-validate " + Quote(dir / "lumivert-idle-starter.desktop"));
  // 127 is the shell's status for a command it cannot find. The skip ends the test here, so the
  // checks below run only where the tool is installed.
  if (valid.Status == 127) GTEST_SKIP() << "desktop-file-validate is not installed";
  EXPECT_EQ(valid.Status, 0) << valid.Out << valid.Err;
  // Output is checked apart from the status, so a remark printed along with status 0 fails the
  // test too.
  EXPECT_EQ(valid.Out, "") << valid.Out;
  EXPECT_TRUE(IsOwnIdleStarterEntry(text));
  // Starting the same program does not make an entry ours; the generated text must carry more than
  // that Exec line.
  EXPECT_FALSE(IsOwnIdleStarterEntry("[Desktop Entry]\nExec=" + program + "\n"));
  // A line break in the path would end the Exec line early, so no entry is made at all.
  EXPECT_EQ(IdleStarterEntryText("/a\nb"), "");
}

std::string ReadText(const std::string& path) {
  Bytes bytes = ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// The installer's part: an archive that carries a stand-in starter is the
// installer's own file, in a home of the test's.
class IdleStarterInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // The home and the XDG folders are pointed into the scratch folder before any installer call,
    // so that the paths it works out lie there and not in the real home of whoever runs the tests.
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "home/.local/share").c_str(), 1);
    unsetenv("DISPLAY");  // nothing is started
    WriteText(dir / "starter", "#!/bin/sh\n");
    GlueResetErrors(1);
    // The archive has to be complete before it serves as the module: the starter goes in under the
    // name the installer looks for, the checksums follow once the file is in, and the writer is
    // closed before the path is set.
    GlueCreate((dir / "setup").c_str());
    GlueAddFile((dir / "starter").c_str(), IdleStarterEntry, 0);
    GlueAddChecksums();
    GlueClose(GlueWriterHandle());
    ASSERT_FALSE(GlueError);
    SetOwnModulePath((dir / "setup").c_str());
  }
  // The module path outlives the fixture, so it is reset before the scratch folder goes.
  void TearDown() override { SetOwnModulePath(nullptr); }
  std::string Entry() { return dir / "home/.config/autostart/lumivert-idle-starter.desktop"; }
  std::string Program() { return dir / "home/.local/share/lumivert/idle-starter/lumivert-idle-starter"; }
  ScratchDir dir;
};

TEST_F(IdleStarterInstall, TwoScreensaversShareItAndTheLastTakesItAway) {
  std::string a = "/s/A/A.scr", b = "/s/B/B.scr";
  std::vector<std::string> said, problems, kept;
  Manifest first, second;
  // Both plans are made before either is placed, so the second one is planned while nothing is
  // installed yet and still has to join the first when it is placed.
  PlanIdleStarter(true, a, &first);
  PlanIdleStarter(true, b, &second);
  EXPECT_TRUE(PlaceIdleStarter(&first, &said, &problems));
  EXPECT_TRUE(PlaceIdleStarter(&second, &said, &problems));
  // The message is evaluated only when the check fails, so problems[0] is not read from an empty
  // list.
  ASSERT_TRUE(problems.empty()) << problems[0];
  std::string settings = first.IdleStarter;
  EXPECT_EQ(settings, dir / "home/.config/lumivert/idle-starter.conf");
  EXPECT_EQ(second.IdleStarterSaver, b);
  EXPECT_EQ(ReadText(Program()), "#!/bin/sh\n");
  EXPECT_TRUE(IsOwnIdleStarterEntry(ReadText(Entry())));
  IdleSettings s;
  bool exists = false;
  std::string error;
  ASSERT_EQ(ReadIdleSettings(settings, &s, &exists, &error), 1) << error;
  EXPECT_EQ(s.Savers, std::vector<std::string>({a, b}));
  EXPECT_EQ(s.Plays, b) << "the last one installed plays";

  // The one that plays goes: the other plays.
  RemoveIdleStarterSaver(settings, b, {}, &problems, &kept);
  ASSERT_EQ(ReadIdleSettings(settings, &s, &exists, &error), 1) << error;
  EXPECT_EQ(s.Savers, std::vector<std::string>({a}));
  EXPECT_EQ(s.Plays, a);
  EXPECT_TRUE(Exists(Program()));

  RemoveIdleStarterSaver(settings, a, {}, &problems, &kept);
  EXPECT_TRUE(problems.empty() && kept.empty());
  EXPECT_FALSE(Exists(settings));
  EXPECT_FALSE(Exists(Program()));
  EXPECT_FALSE(Exists(Entry()));
  // With -mindepth 1 the home itself is not listed, so any output is a file or folder that was
  // left behind.
  EXPECT_TRUE(RunCommand("find " + Quote(dir / "home") + " -mindepth 1").Out.empty())
      << "the folders made for it went too: " << RunCommand("find " + Quote(dir / "home")).Out;
}

TEST_F(IdleStarterInstall, AnotherProgramsAutostartEntryIsLeftAsItIs) {
  const std::string theirs = "[Desktop Entry]\nType=Application\nName=Theirs\nExec=theirs\n";
  // The folder exists before the installer runs, as it would with another program's entry in it.
  ASSERT_EQ(RunCommand("mkdir -p " + Quote(dir / "home/.config/autostart")).Status, 0);
  WriteText(Entry(), theirs);
  std::vector<std::string> said, problems, kept;
  Manifest m;
  PlanIdleStarter(true, "/s/A/A.scr", &m);
  PlaceIdleStarter(&m, &said, &problems);
  std::string settings = m.IdleStarter;
  // Exactly one problem is expected: the foreign entry is reported, and nothing else goes wrong
  // because of it.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(Entry() + " belongs to another program"), std::string::npos) << problems[0];
  EXPECT_EQ(ReadText(Entry()), theirs);
  // Taking the last saver away must check the owner of the entry again, since the entry at this
  // path is still the other program's while the starter itself has to go.
  RemoveIdleStarterSaver(settings, "/s/A/A.scr", {}, &problems, &kept);
  EXPECT_EQ(ReadText(Entry()), theirs);
  EXPECT_FALSE(Exists(Program()));
}

}  // namespace
