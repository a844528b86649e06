// How the installer makes the screensaver known to the desktop: its hack in
// the user's ~/.xscreensaver (every other byte kept), its desktop entry, the
// settings program it opens, and the manifest its uninstall follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/installer/linux/desktop.h"
#include "programs/installer/linux/manifest.h"
#include "programs/installer/linux/register.h"
#include "programs/installer/linux/xscreensaver.h"
#include "support.h"

namespace {

// Both the hack's line and its command are built from this path. The command is what identifies a
// hack in a list; the name in front of it may change.
const std::string Saver = "/home/u/.local/share/lumivert/screensavers/MOVIE/MOVIE.scr";

// A settings file as xscreensaver-settings writes it.
const std::string Written =
    "# XScreenSaver Preferences File\n"
    "timeout:\t\t0:10:00\n"
    "mode:\t\tone\n"
    "selected:\t2\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "  \"Qix (solid)\"  qix -root -solid\t\t\t    \\n\n"
    "\n"
    "pointerHysteresis:\t10\n";

std::string Line() { return HackLine("MOVIE", Saver); }
std::string Command() { return HackCommand(Saver); }

// Adds the hack and expects that to succeed. Without defaults the file must already have a
// programs list, or AddHack answers NoList.
std::string Added(const std::string& file, const std::vector<std::string>& defaults = {}) {
  std::string out;
  EXPECT_EQ(AddHack(file, Line(), Command(), defaults, &out), HackAdded::Added);
  return out;
}

TEST(HackList, AHackGoesAtTheEndAndComesOutAgainByteForByte) {
  // Lists ending in every way a list may end.
  const std::vector<std::string> files = {
      Written,
      // The last hack without its separator, and the file without a last newline.
      "programs: maze --root \\n\\\n  qix --root",
      // An empty list, alone in the file.
      "programs:\n",
      "! comment\n*programs:\t\\\n\t\tmaze --root\\n\\\n\n! after\n",
  };
  for (const std::string& file : files) {
    std::string with = Added(file);
    std::string value;
    ASSERT_TRUE(ProgramsValue(with, &value)) << with;
    std::vector<std::string> hacks = SplitHacks(value);
    ASSERT_FALSE(hacks.empty());
    // Hacks are numbered from 1, and 0 means not listed. Written has three hacks, so the added one
    // is number 4, equal to the size of the new list.
    EXPECT_EQ(HackNumber(value, Command()), static_cast<int>(hacks.size())) << "the last one: " << with;
    std::string before_value;
    ProgramsValue(file, &before_value);
    std::vector<std::string> before = SplitHacks(before_value);
    // Every hack the user had keeps its number (the "selected" setting counts on it).
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(hacks[i], before[i]) << with;
    // The lines outside the list are untouched.
    EXPECT_EQ(with.substr(0, file.find("programs")), file.substr(0, file.find("programs")));
    std::string removed;
    ASSERT_TRUE(RemoveHack(with, Command(), &removed));
    std::string removed_value;
    ProgramsValue(removed, &removed_value);
    EXPECT_EQ(SplitHacks(removed_value), before) << removed;
    // Removal gives back the same hacks for each file, but the same bytes are asked only of these
    // two. In a list whose last hack had no separator, for example, only the hacks are compared.
    if (file == Written || file == "programs:\n") {
      EXPECT_EQ(removed, file);
    }
  }
  // The loop compares only the text before the list. This checks the other end: the last
  // separator, the blank line and the setting after it are still as in Written.
  EXPECT_EQ(Added(Written).substr(Added(Written).find("\\n\n\npointerHysteresis")), "\\n\n\npointerHysteresis:\t10\n");
}

TEST(HackList, AFileWithoutAListStartsFromTheDefaults) {
  const std::vector<std::string> defaults = {"maze --root\t\t", "- GL: \t\tsuperquadrics --root"};
  // An empty file, one whose last line has no newline, and one that ends properly. In the second
  // the new list has to start on a line of its own, or ProgramsValue would not find it.
  for (const std::string& file : {std::string(""), std::string("timeout: 0:05:00"), std::string("mode: random\n")}) {
    std::string with = Added(file, defaults);
    EXPECT_EQ(with.compare(0, file.size(), file), 0) << "the user's settings come first, as they were";
    std::string value;
    ASSERT_TRUE(ProgramsValue(with, &value));
    std::vector<std::string> expected = defaults;
    expected.push_back(Line());
    EXPECT_EQ(SplitHacks(value), expected);
  }
  std::string out = "unchanged";
  // With neither a list nor defaults, no list holding this hack alone is made, and the output
  // string is left as it was.
  EXPECT_EQ(AddHack("mode: one\n", Line(), Command(), {}, &out), HackAdded::NoList);
  EXPECT_EQ(out, "unchanged");
}

TEST(HackList, AHackAlreadyListedIsNotAddedTwice) {
  std::string once = Added(Written);
  std::string out;
  EXPECT_EQ(AddHack(once, Line(), Command(), {}, &out), HackAdded::AlreadyThere);
  // Disabled by the user, and rewritten with other blanks and another name.
  std::string disabled = "programs: maze\\n\\\n-  \"Mine\"\t" + Saver + "   --root\\n\n";
  EXPECT_EQ(AddHack(disabled, Line(), Command(), {}, &out), HackAdded::AlreadyThere);
  EXPECT_EQ(HackNumber("maze\\n-  \"Mine\"\t" + Saver + "   --root", Command()), 2);
  ASSERT_TRUE(RemoveHack(disabled, Command(), &out));
  EXPECT_EQ(out, "programs: maze\\n\n");
}

TEST(HackList, RemovingOneHackKeepsTheOnesAddedAfterIt) {
  std::string other = "/home/u/.local/share/lumivert/screensavers/OTHER/OTHER.scr";
  std::string both;
  ASSERT_EQ(AddHack(Added(Written), HackLine("OTHER", other), HackCommand(other), {}, &both), HackAdded::Added);
  std::string out;
  ASSERT_TRUE(RemoveHack(both, Command(), &out));
  std::string value;
  ProgramsValue(out, &value);
  EXPECT_EQ(HackNumber(value, Command()), 0);
  // Written has three hacks, so ours was number 4 and OTHER number 5. Taking ours out moves OTHER
  // up to 4.
  EXPECT_EQ(HackNumber(value, HackCommand(other)), 4);
  // The same string is input and output here, so RemoveHack must cope with its result replacing
  // the text it was given.
  ASSERT_TRUE(RemoveHack(out, HackCommand(other), &out));
  EXPECT_EQ(out, Written);
  EXPECT_FALSE(RemoveHack(Written, Command(), &out));
}

// The form of xscreensaver's own hacks: the program's path as it is, which
// xscreensaver looks up to know the hack is installed; a path it would read
// otherwise (blanks, quotes, characters sh reads) is never written.
TEST(HackList, TheHackLineIsWhatXscreensaverRuns) {
  EXPECT_EQ(Line(), "  \"MOVIE\"  " + Saver + " --root ");
  EXPECT_EQ(HackLine("Say \"hi\"\\", "/s/MOVIE.scr"), "  \"Say hi\"  /s/MOVIE.scr --root ");
  for (const char* path : {"/home/o'neil/MOVIE.scr", "/a\\b/MOVIE.scr", "/a\nb/MOVIE.scr", "/My Movie/My Movie.scr",
                           "/a$b/x.scr", "relative/x.scr", "/a\"b/x.scr", "/a;b/x.scr"}) {
    EXPECT_EQ(HackLine("MOVIE", path), "") << path;
  }
  // A launcher stands in for such a path: plainly named, one per name.
  EXPECT_TRUE(PlainHackPath("/home/u/.local/share/lumivert/hacks/My-Movie-1a2b3c4d"));
}

TEST(HackList, TheDefaultsFromAnAppDefaultsFileOrAProgram) {
  std::string app_defaults =
      "! *programs: in a comment\n*timeout: 0:10:00\n*programs:\t\t\t      \\\n"
      "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n- GL: \t\tsuperquadrics --root\\n\\\n\n*other: 1\n";
  // The first hack without the blanks that part it from the name.
  std::vector<std::string> expected = {"maze --root\t\t\t\t    ", "- GL: \t\tsuperquadrics --root"};
  EXPECT_EQ(DefaultHacksIn(app_defaults), expected);
  // The lengths are given because the text contains NUL bytes, which would otherwise end it early.
  // "\x7f" stands apart from "ELF" because E is a hex digit and would be read as part of the
  // escape. Here the list has no line continuations and ends at the next NUL.
  std::string program = std::string("\x7f" "ELF\0\0junk\0*programs:\t\t      ", 28) +
                        "\t\t\t\tmaze --root\t\t\t\t    \\n- GL: \t\tsuperquadrics --root\\n" + std::string("\0more", 5);
  EXPECT_EQ(DefaultHacksIn(program), expected);
  EXPECT_TRUE(DefaultHacksIn("no resources here").empty());
}

// The new hack becomes xscreensaver's selected one ("selected" counts from
// 0), as the settings program writes it; the mode and every other byte stay.
TEST(HackList, TheNewHackBecomesTheSelectedOne) {
  struct Case {
    std::string File;
    bool Changed;
    std::string Expected;
  };
  std::string listed = Added(Written);  // the hack is the fourth: selected 3
  std::string two = "programs: maze --root \\n\\\n  " + Line() + "\\n\n";
  const Case cases[] = {
      {listed, true, [&] {
         std::string e = listed;
         e.replace(e.find("selected:\t2"), 11, "selected:\t3");
         return e;
       }()},
      // No "selected" yet: added at the end.
      {two, true, two + "selected:\t1\n"},
      {two.substr(0, two.size() - 1), true, two + "selected:\t1\n"},
      // A resource path before the name, and a value continued on a second line.
      {"*selected:  7\\\n0\nmode: random\n" + two, true, "*selected:  1\nmode: random\n" + two},
      // Selected already, or not in the list: nothing to do.
      {"selected: 1\n" + two, false, "selected: 1\n" + two},
      {Written, false, Written},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(SelectHack(c.File, Command(), &out), c.Changed) << c.File;
    EXPECT_EQ(out, c.Expected) << c.File;
  }
}

TEST(DesktopEntry, ExecQuotesBlanksAndEscapesWhatTheLauncherWouldExpand) {
  struct Case {
    const char* Argument;
    const char* Exec;
  };
  // Two layers of escaping apply, one for the quoted argument and one for the string value of the
  // key. A single backslash becomes two in the first and four in the second; a dollar sign gets
  // two backslashes in front. A percent sign is doubled, and a plain path stays unquoted.
  const Case cases[] = {
      {"/home/u/MOVIE.scr", "/home/u/MOVIE.scr"},
      {"/home/u/My Savers/MOVIE.scr", "\"/home/u/My Savers/MOVIE.scr\""},
      {"/home/u/$HOME/100%/a\"b`c", "\"/home/u/\\\\$HOME/100%%/a\\\\\"b\\\\`c\""},
      {"/a\\b", "\"/a\\\\\\\\b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopExecArgument(c.Argument), c.Exec) << c.Argument;
}

TEST(DesktopEntry, IsValidAndKnownAsOurs) {
  ScratchDir dir;
  std::string folder = dir / "savers/MOVIE";
  std::string text = DesktopEntryText("Mov\xe9 100% \"B\"", folder + "/MOVIE.scr", folder);
  ASSERT_FALSE(text.empty());
  // The byte 0xE9 becomes the two bytes C3 A9. The percent sign stays single here, unlike in Exec,
  // where it would start a field code.
  EXPECT_NE(text.find("Name=Mov\xc3\xa9 100% \"B\"\n"), std::string::npos) << "Latin-1 shown as UTF-8: " << text;
  EXPECT_NE(text.find("Exec=" + folder + "/MOVIE.scr --root\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TryExec=" + folder + "/MOVIE.scr\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Categories=Screensaver;\n"), std::string::npos) << text;
  WriteText(dir / "MOVIE.desktop", text);
  CommandResult valid = RunCommand("desktop-file-validate " + Quote(dir / "MOVIE.desktop"));
  // The shell gives 127 when it cannot find the command.
  if (valid.Status == 127) GTEST_SKIP() << "desktop-file-validate is not installed";
  EXPECT_EQ(valid.Status, 0) << valid.Out << valid.Err;
  EXPECT_EQ(valid.Out.find("error"), std::string::npos) << valid.Out;
  EXPECT_TRUE(IsOwnDesktopEntry(text, folder));
  // The folder has to match as a whole: one that merely begins with the same text is not ours.
  EXPECT_FALSE(IsOwnDesktopEntry(text, folder + "2"));
  EXPECT_FALSE(IsOwnDesktopEntry("[Desktop Entry]\nName=MOVIE\n", folder));
  // A newline in the name would start another line in the entry, so no text is made. A name in
  // Latin-1 is converted, but a path must keep its bytes to lead to the same file.
  EXPECT_EQ(DesktopEntryText("A\nB", folder + "/MOVIE.scr", folder), "");
  EXPECT_EQ(DesktopEntryText("MOVIE", "/s/\xff\xfe/MOVIE.scr", "/s/\xff\xfe"), "") << "a path that is not UTF-8";
}

TEST(SettingsProgram, TheRunningDesktopsOwnComesFirst) {
  struct Case {
    const char* Desktop;
    std::vector<std::string> First;
  };
  const Case cases[] = {
      {"MATE", {"mate-screensaver-preferences"}},
      {"ubuntu:XFCE", {"xfce4-screensaver-preferences"}},
      {"GNOME", {"xscreensaver-settings"}},
      {nullptr, {"xscreensaver-settings"}},
  };
  for (const Case& c : cases) {
    auto programs = SettingsPrograms(c.Desktop);
    ASSERT_GE(programs.size(), 2u);
    EXPECT_EQ(programs.front(), c.First) << (c.Desktop ? c.Desktop : "(none)");
    EXPECT_EQ(programs.back(), std::vector<std::string>{"xscreensaver-demo"});
  }
}

TEST(InstallManifest, ReadsBackWhatWasWritten) {
  Manifest m;
  m.Name = "MOVIE";
  m.Files = {"MOVIE.scr", "kvst.dll", ".lumivert-runner"};
  m.MadeFolders = {"/h/.local", "/h/.local/share"};
  m.XScreenSaverFile = "/h/.xscreensaver";
  m.XScreenSaverCommand = "'/h/MOVIE.scr' --root";
  m.XScreenSaverBackup = true;
  m.XScreenSaverWritten = Fingerprint("abc");
  m.DesktopEntry = "/h/.local/share/applications/screensavers/MOVIE.desktop";
  m.DesktopMadeFolders = {"/h/.local/share/applications"};
  Manifest back;
  ASSERT_EQ(ParseManifest(ManifestText(m), &back), 1);
  // Comparing the two texts covers each field that ManifestText writes, including those not
  // checked one by one below.
  EXPECT_EQ(ManifestText(back), ManifestText(m));
  EXPECT_EQ(back.Files, m.Files);
  EXPECT_TRUE(back.XScreenSaverBackup);
  // This was never set in m, so it has to read back as false beside a backup flag that is true.
  EXPECT_FALSE(back.XScreenSaverCreated);
  EXPECT_EQ(ParseManifest("File=/etc/passwd\n", &back), 0) << "no header, no manifest";
  EXPECT_NE(Fingerprint("abc"), Fingerprint("abd"));
}

}  // namespace
